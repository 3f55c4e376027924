// The per-type cache of the graphical window definitions (kept in the rows
// of the printer-type table) and the accessors the window code reads them by.
#include <vector>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/memory.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// Definitions made under the no-cache switch: picture items may still refer
// to their pieces, so they are kept until free_full_gui_defs.
std::vector<FullGuiDef*>& uncachedDefs()
{
    // Built on first use; it holds only definitions that getFullGuiDef made under the no-cache
    // switch, which stay here until free_full_gui_defs frees them.
    static std::vector<FullGuiDef*> defs;
    return defs;
}

// Whether a definition has been stored in a row of the type table.
bool anyCached = false;

template <typename Row, typename Section>
const Row* sectionRow(const Section* section, int i)
{
    // A missing section, a null rows array or an index outside [0, count) gives null, so callers
    // may pass any i; with count 3, i = 3 gives null.
    if (!section || i < 0 || i >= section->count || !section->rows)
        return nullptr;
    return &section->rows[i];
}

template <typename Row>
FullGuiRect rectOf(const Row* row)
{
    // A missing row gives an all-zero rect, so the rect accessors always answer.
    if (!row)
        return {0, 0, 0, 0};
    return {row->x, row->y, row->height, row->width};
}

}  // namespace

FullGuiDef* getFullGuiDef(uint16_t type)
{
    PrinterTypeTable* types = get_printer_types();
    int row = find_printer_type(types, type);
    if (row < 0) {
        NLSShow(msg::GENprintertype, MESSAGE_INFO, "Unknown Printer", nullptr, int(type));
        return nullptr;
    }
    // Read once, so the same switch value decides both the cache lookup and where the new
    // definition is kept.
    bool noCache = IsNoCache() != 0;
    PrinterType& entry = types->rows[row];
    // With the switch on, a stored definition is passed over and the file is read again.
    if (entry.picture_def && !noCache)
        return entry.picture_def;
    FullGuiDef* def = static_cast<FullGuiDef*>(alloc_memory(sizeof(FullGuiDef)));
    if (!def)
        return nullptr;
    readFullGuiDef(def, type);
    // A failed read leaves panels null, so null panels marks the failure; the record is freed and
    // null comes back.
    if (!def->panels) {
        free_full_gui_def(def);
        def = nullptr;
    }
    if (!noCache) {
        // On failure this stores null, so the row stays empty and the next call reads the file
        // again.
        entry.picture_def = def;
        // Stays true once any row holds a definition, so free_full_gui_defs can skip walking the
        // table when none was stored.
        anyCached = anyCached || def;
    }
    else if (def)
        uncachedDefs().push_back(def);
    // With the switch on, the returned definition is also kept in uncachedDefs until
    // free_full_gui_defs frees it.
    return def;
}

void free_full_gui_defs()
{
    if (anyCached) {
        PrinterTypeTable* types = get_printer_types();
        for (int i = 0; i < types->count; ++i) {
            free_full_gui_def(types->rows[i].picture_def);
            // Nulling the row keeps a later getFullGuiDef from returning freed memory.
            types->rows[i].picture_def = nullptr;
        }
        anyCached = false;
    }
    for (FullGuiDef* def : uncachedDefs())
        free_full_gui_def(def);
    // Emptied after the frees, so a second call frees nothing twice.
    uncachedDefs().clear();
}

int fullGuiBoardHeight(uint16_t type)
{
    // Every accessor goes through getFullGuiDef, so under the no-cache switch each call reads the
    // file again and adds one more definition to uncachedDefs.
    const FullGuiDef* def = getFullGuiDef(type);
    return def ? def->board_height : 0;
}

int fullGuiBoardWidth(uint16_t type)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def ? def->board_width : 0;
}

int fullGuiPanelCount(uint16_t type)
{
    const FullGuiDef* def = getFullGuiDef(type);
    // A missing section counts as 0 rows.
    return def && def->panels ? def->panels->count : 0;
}

int fullGuiBarCount(uint16_t type)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def && def->bars ? def->bars->count : 0;
}

int fullGuiStatusInfoCount(uint16_t type)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def && def->infos ? def->infos->count : 0;
}

int fullGuiItemCount(uint16_t type)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def && def->items ? def->items->count : 0;
}

const PanelPlacement* fullGuiPanel(uint16_t type, int i)
{
    const FullGuiDef* def = getFullGuiDef(type);
    // sectionRow does the index check.
    return def ? sectionRow<PanelPlacement>(def->panels, i) : nullptr;
}

const ButtonBarDef* fullGuiBar(uint16_t type, int i)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def ? sectionRow<ButtonBarDef>(def->bars, i) : nullptr;
}

const StatusInfoDef* fullGuiStatusInfo(uint16_t type, int i)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def ? sectionRow<StatusInfoDef>(def->infos, i) : nullptr;
}

const GuiItemDef* fullGuiItem(uint16_t type, int i)
{
    const FullGuiDef* def = getFullGuiDef(type);
    return def ? sectionRow<GuiItemDef>(def->items, i) : nullptr;
}

FullGuiRect fullGuiPanelRect(uint16_t type, int i)
{
    return rectOf(fullGuiPanel(type, i));
}

FullGuiRect fullGuiBarRect(uint16_t type, int i)
{
    return rectOf(fullGuiBar(type, i));
}

FullGuiRect fullGuiStatusInfoRect(uint16_t type, int i)
{
    return rectOf(fullGuiStatusInfo(type, i));
}

FullGuiRect fullGuiItemRect(uint16_t type, int i)
{
    const GuiItemDef* item = fullGuiItem(type, i);
    if (!item)
        return {0, 0, 0, 0};
    // x and y are always 0 here; only height and width come from the item.
    return {0, 0, item->height, item->width};
}

const StatusItemDef* findStatusItem(uint16_t type, int i, const char* name)
{
    const StatusInfoDef* info = fullGuiStatusInfo(type, i);
    if (!info || !name)
        return nullptr;
    for (int j = 0; j < info->count; ++j)
        if (compare_strings(info->rows[j].prefix, name) == 0)
            return &info->rows[j];
    // No match gives null; among duplicate prefixes the lowest-numbered row wins.
    return nullptr;
}
