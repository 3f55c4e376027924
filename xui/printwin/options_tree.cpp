// The Options tab's configuration tree: print server, colour, duplex,
// serial number, inputs with capacity and paper size, output bins, option
// lines and supplies, as items for the folder tree.
#include "xui/printwin/options_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/nodes.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"
#include "runtime/visible.h"
#include "xui/printwin/folder_tree.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/screen_text.h"

namespace {

// A capacity equal to the limit is still shown as a number.
constexpr int kCapacityLimit = 65500;  // larger capacities are "not available"

// The print server's text by print-server type, 0 to 20.
const int kServerTexts[] = {
    msg::HLPTreeAdaptertypeUnknown, msg::HLPTreeSmallCard,
    msg::HLPTreeLargeCard,          msg::HLPTreeJQeAdapter,
    msg::HLPTree3portAdapter,       msg::HLPTreeJetDirectAdapter,
    msg::HLPTreeJetDirect3PortAdapter, msg::HLPTreeHalvernTolmAdapter,
    msg::HLPTree1PortAdapter,       msg::HLPTree2PortAdapter,
    msg::HLPTreeHalvernVexa3PortAdapter, msg::HLPTreeDvcAdapter,
    msg::HLPTreeTektronixAdapter,   msg::HLPTreeXeroxAdapter,
    msg::HLPTreeKyoceraAdapter,     msg::HLPTreeHalvernQ61,
    msg::HLPTreeHalvernQ64,         msg::HLPTreeOstrelPembrakeENA,
    msg::HLPTreeW71XX_2PAR_1SER,    msg::HLPTreeW73XX_1PAR,
    msg::HLPTreeW73XX_2PAR_1SER,
};

// Maps a paper-size code from the input's bytes to its catalog message. Codes not listed, other
// than 255, become "Size N/A".
struct SizeText {
    int code;
    int message;
};
const SizeText kSizes[] = {
    {1, msg::HLPTreeSizeLetter},          {2, msg::HLPTreeSizeB},
    {7, msg::HLPTreeSizeLegal},           {9, msg::HLPTreeSizeExecutive},
    {10, msg::HLPTreeSizeUniversal},      {21, msg::HLPTreeSizeA3},
    {22, msg::HLPTreeSizeA4},             {23, msg::HLPTreeSizeA5},
    {53, msg::HLPTreeSizeB5},             {83, msg::HLPTreeSizeB5Envelope},
    {84, msg::HLPTreeSizeC5Envelope},     {88, msg::HLPTreeSizeDLEnvelope},
    {128, msg::HLPTreeSize7THREE_FORTHSEnvelope}, {129, msg::HLPTreeSizeCOM9Envelope},
    {130, msg::HLPTreeSizeCOM10Envelope},
};

// Option lines by their first two characters.
struct OptionPicture {
    const char* prefix;
    const char* picture;
};
const OptionPicture kOptionPictures[] = {
    {"FL", "flash_tree_icon"}, {"DI", "driver_tree_icon"}, {"DU", "duplex_tree_icon"},
    {"ME", "ram_tree_icon"},   {"CO", "color_tree_icon"},  {"IN", "ina_tree_icon"},
};

// The text in the field, cut between two characters of the locale.
void copy_cut(char* target, size_t size, const char* text)
{
    // Cuts to size - 1 so the terminator always fits. For the 100-byte text field, at most 99
    // bytes are kept, cut between characters rather than inside one.
    std::string kept = CutToCharacters(text ? text : "", size - 1);
    std::snprintf(target, size, "%s", kept.c_str());
}

// A child with the catalog text of message n formatted with the rest.
template <typename... Args>
ConfigTreeItem* add_message(ConfigTreeItem* parent, const char* picture, int n, Args... args)
{
    // A null catalog text still adds an item with empty text, so the tree keeps its shape; the
    // formatted text is freed once it is copied.
    char* text = NLSFormat(n, args...);
    ConfigTreeItem* item = add_tree_child(parent, text ? text : "", picture);
    NLSFree(text);
    return item;
}

void add_print_server(ConfigTreeItem* root, int type)
{
    // Print-server types 11 to 14 get the "noinfo" picture. A type outside the text table still
    // gets a row, with empty text.
    const char* picture = type >= 11 && type <= 14 ? "noinfo" : "file_open";
    int count = int(sizeof kServerTexts / sizeof kServerTexts[0]);
    if (type >= 0 && type < count)
        add_message(root, picture, kServerTexts[type]);
    else
        add_tree_child(root, "", picture);
}

void add_paper_size(ConfigTreeItem* tray, int code, int model_class)
{
    // Code 255 is an envelope of no listed size; print servers without a known printer model
    // (class above 1000) use the "unknown" text, others the "other" text.
    if (code == 255) {
        add_message(tray, "paper_tree_icon",
                    model_class > 1000 ? msg::HLPTreeSizeUnknownEnvelope
                                       : msg::HLPTreeSizeotherEnvelope);
        return;
    }
    for (const SizeText& s : kSizes)
        if (s.code == code) {
            add_message(tray, "paper_tree_icon", s.message);
            return;
        }
    add_tree_child(tray, "Size N/A", "paper_tree_icon");
}

void add_input(ConfigTreeItem* inputs, const ConfigInput* in, int model_class)
{
    // From the input's bytes, byte 0 holds the tray kind, byte 2 its number and byte 3 the
    // paper-size code.
    int kind = in->bytes[0];
    int number = in->bytes[2];
    static const int kTrayTexts[] = {msg::HLPTreeUnknown, msg::HLPTreeTray,
                                     msg::HLPTreeFeeder, msg::HLPTreeManualPaper,
                                     msg::HLPTreeManualEnvelope, msg::HLPTreeMultiPurposeTray};
    const char* picture = kind == 3 ? "manual_tree_icon" : kind == 4 ? "env_tree_icon"
                                                                      : "tray_tree_icon";
    // Kinds up to 5 use a catalog text filled with the tray number. Other kinds show the input's
    // own name, converted for the screen.
    ConfigTreeItem* tray = kind <= 5 ? add_message(inputs, picture, kTrayTexts[kind], number)
                                     : add_tree_child(inputs, screen_line(OutsideText(in->name)).c_str(),
                                                      picture);
    // Null when the inputs folder already holds TREE_MAX_CHILDREN items or allocation failed; the
    // tray's capacity and size are then left out.
    if (!tray)
        return;
    if (in->capacity <= kCapacityLimit)
        add_message(tray, "paper_tree_icon", msg::HLPTreeCapacity, int(in->capacity));
    else
        add_message(tray, "paper_tree_icon", msg::HLPTreeCapacityNA);
    add_paper_size(tray, in->bytes[3], model_class);
}

const char* option_picture(const char* line)
{
    // The first table entry whose prefix matches the line's first two characters wins; lines with
    // no match get the generic picture.
    for (const OptionPicture& o : kOptionPictures)
        if (std::strncmp(line, o.prefix, 2) == 0)
            return o.picture;
    return "file_open";
}

}  // namespace

ConfigTreeItem* new_tree_item(const char* text, const char* picture)
{
    // calloc leaves the item closed with no children and null child pointers, which
    // free_config_tree and walk rely on.
    auto* item = static_cast<ConfigTreeItem*>(std::calloc(1, sizeof(ConfigTreeItem)));
    if (!item)
        return nullptr;
    copy_cut(item->text, sizeof item->text, text);
    copy_cut(item->picture, sizeof item->picture, picture);
    return item;
}

ConfigTreeItem* add_tree_child(ConfigTreeItem* parent, const char* text, const char* picture)
{
    // The 81st and later children of one parent are dropped, and callers treat the null result as
    // "no sub-items".
    if (!parent || parent->child_count >= TREE_MAX_CHILDREN)
        return nullptr;
    ConfigTreeItem* item = new_tree_item(text, picture);
    if (item)
        parent->children[parent->child_count++] = item;
    return item;
}

void free_config_tree(ConfigTreeItem* item)
{
    if (!item)
        return;
    // Children are freed before their parent, depth first.
    for (int i = 0; i < item->child_count; ++i)
        free_config_tree(item->children[i]);
    std::free(item);
}

void buildConfigTree(const PrinterInfo* info, const PrinterConfig* config, ConfigTreeItem* root)
{
    // Without printer info, model class 0 and print-server type 0 are used, which gives the
    // unknown-adapter text.
    int model_class = info ? info->model_class : 0;
    add_print_server(root, info ? info->server_type : 0);
    if (!config)
        return;
    // These two classes report a colour flag and a last option line that
    // do not describe the printer; the stored configuration stays as it is.
    bool trimmed = model_class == 251 || model_class == 7;
    if (config->colour && !trimmed)
        add_message(root, "color_tree_icon", msg::HLPTreeColor);
    if (config->duplex)
        add_message(root, "duplex_tree_icon", msg::HLPTreeDuplex);
    add_message(root, "serial_tree_icon", msg::HLPTreeSerial,
                OutsideText(config->serial_number).terminal());

    if (config->inputs && config->inputs->count > 0) {
        ConfigTreeItem* inputs = add_message(root, "in_tree_icon", msg::HLPTreeInputs);
        // Stops at the reported count or at CONFIG_MAX_INPUTS, whichever comes first; null slots
        // are skipped without ending the list.
        for (int i = 0; inputs && i < config->inputs->count && i < CONFIG_MAX_INPUTS; ++i)
            if (config->inputs->items[i])
                add_input(inputs, config->inputs->items[i], model_class);
    }
    if (config->outputs && config->outputs->count > 0) {
        ConfigTreeItem* outputs = add_message(root, "out_tree_icon", msg::HLPTreeOutputs);
        for (int i = 0; outputs && i < config->outputs->count && i < CONFIG_MAX_OUTPUTS; ++i) {
            const ConfigOutput* out = config->outputs->items[i];
            if (!out)
                continue;
            // The first bin is always the standard bin. Later bins show their number less one, so
            // a bin numbered 3 reads as output bin 2.
            ConfigTreeItem* bin =
                i == 0 ? add_message(outputs, "bin_tree_icon", msg::HLPTreeStandardBin)
                       : add_message(outputs, "bin_tree_icon", msg::HLPTreeOutputBin,
                                     int(out->number) - 1);
            if (bin)
                add_message(bin, "paper_tree_icon", msg::HLPTreeCapacityd, int(out->capacity));
        }
    }
    // The count is capped at CONFIG_MAX_OPTIONS before the trimmed classes drop their last line.
    // For example, 5 lines give 4, and a single line gives none, so the Options folder is left
    // out.
    int options = config->options ? config->options->count : 0;
    if (options > CONFIG_MAX_OPTIONS)
        options = CONFIG_MAX_OPTIONS;
    if (trimmed && options > 0)
        --options;
    if (options > 0) {
        ConfigTreeItem* list = add_message(root, "options_tree_icon", msg::HLPTreeOptions);
        for (int i = 0; list && i < options; ++i) {
            OutsideText line(config->options->items[i]);
            // The shown text is converted for the screen, while the picture is chosen from the
            // line's raw bytes.
            add_tree_child(list, screen_line(line).c_str(), option_picture(line.bytes().c_str()));
        }
    }
    if (config->supplies && config->supplies->count > 0) {
        ConfigTreeItem* supplies = add_message(root, "ink_tree_icon", msg::HLPTreeSupplies);
        for (int i = 0; supplies && i < config->supplies->count && i < CONFIG_MAX_SUPPLIES; ++i)
            if (const ConfigSupply* s = config->supplies->items[i])
                add_tree_child(supplies, screen_line(OutsideText(s->text)).c_str(), "ink_tree_icon");
    }
}

void buildOptionsTree(Widget page, NodePtr* printer)
{
    PrinterNode* p = printer_of(printer);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!gui || !page)
        return;
    // A type with several status-info rows asks once per row: the page
    // keeps one tree, the latest.
    if (Widget old = XtNameToWidget(page, "sw"))
        XtDestroyWidget(old);
    // The root has empty text and is never shown as a row; walk starts from its children.
    ConfigTreeItem* root = new_tree_item("", "");
    if (!root)
        return;
    // The root must be open, or walk would produce no rows at all.
    root->open = 1;
    buildConfigTree(p->info, gui->config, root);
    // From here the folder tree owns root and frees it with its scrolled window.
    build_folder_tree(page, root);
}
