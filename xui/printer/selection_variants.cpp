// The variant table of the printer-selection dialogs and their rows.
#include "xui/printer/selection_variants.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "model/node_values.h"
#include "model/oppanel.h"
#include "model/printer_records.h"
#include "runtime/nls.h"

namespace {

using namespace msg;
using C = SelectionChoice;
using F = SelectionForm;
using R = SelectionRowText;

// id, title, label, shown only, row text, choice, form, help topic.
const SelectionVariant kVariants[] = {
    {12, QVAddPrinterTitle, QVPortHost, false, R::PortAndLabel, C::NoChoice, F::AddPrinter,
     "Add_Printer_Help"},
    {14, QVRemovePrinterTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "Remove_Printer_Help"},
    {16, QVChangePrinterNameTitle, QVPortHost, false, R::PortAndLabel, C::One, F::PrinterName,
     "Change_Printer_Name_Help"},
    {18, QVChangeAdapterCommTitle, QVHost, false, R::HostOnly, C::SeveralIfPrivileged,
     F::Community, "Change_Adapter_Comm_Help"},
    {24, QVViewRefreshTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "Refresh_Printer_Help"},
    {26, QVStatus, QVPortHost, true, R::PortAndLabel, C::Several, F::NoForm,
     "View_Extended_Status_Help"},
    {28, QVPrinterGraphTitle, QVPortHost, true, R::PortAndLabel, C::Several, F::NoForm,
     "Printer_Graphic_Help"},
    {30, QVPrinterOppanelTitle, QVPortHost, true, R::PortAndLabel, C::Several, F::NoForm,
     "Printer_Oppanel_Help"},
    {31, QVViewPrintersTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "View_Printer_Help"},
    {33, QVResetAdaptersTitle, QVHost, false, R::LabelOnly, C::Several, F::NoForm,
     "Reset_Adapter_Help"},
    {35, QVResetPrintersTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "Reset_Printer_Help"},
    {37, QVLockPanelsTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "Lock_Panel_Help"},
    {39, QVUnlockPanelsTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::NoForm,
     "Unlock_Panel_Help"},
    {59, QVSavePrtViewTitle, QVPortHost, false, R::PortAndLabel, C::Several, F::SaveView,
     "Save_Printer_View_Help"},
    {54, QVSelectPrinterForBrowser, QVPortHost, false, R::PortAndLabel, C::One, F::NoForm,
     "View_Printer_Browser_Help"},
};

}  // namespace

// A linear search of the variant table by MenuButtonId. It returns null for an id with no entry,
// such as 13, and callers such as openPrinterSelection then do nothing.
const SelectionVariant* selection_variant(int id)
{
    for (const SelectionVariant& v : kVariants)
        if (v.id == id)
            return &v;
    return nullptr;
}

// Whether a printer gets a row in the variant's list. Ids not named in the switch list every
// non-null printer. A printer without info has no feature bits, so the lists for 33 to 39 leave it
// out.
bool selection_lists(int id, const PrinterNode* p)
{
    if (!p)
        return false;
    uint16_t bits = p->info ? p->info->features : 0;
    switch (id) {
    case 28: return get_port_mode(p) != 0;
    case 30: return printer_offers_panel(p);
    case 33: return bits & 0x08;
    case 35: return bits & 0x04;
    case 37:
    case 39: return bits & 0x100;
    default: return true;
    }
}

// Builds one row's text and reports where the printer's name lies in it, so that fill_list can
// draw the name as a separate piece.
std::string selection_row_text(const SelectionVariant& v, const PrinterNode* p, size_t* name_at,
                               size_t* name_size)
{
    std::string s;
    // The default span, from 0 to the string's end, is what HostOnly and LabelOnly report: the
    // whole row is the name.
    size_t at = 0, size = std::string::npos;
    switch (v.row) {
    case SelectionRowText::HostOnly: s = printer_host_bytes(p); break;
    case SelectionRowText::LabelOnly: s = printer_label_bytes(p); break;
    default: {
        // The label's place in the row: the format is filled with a marker
        // no label can hold in its place, then the marker with the label.
        char port = p->info ? get_port_char(&p->info->address) : '1';
        char* text = NLSFormat(msg::QVPortHostSPrintfString, ShownChar(port ? port : '1'), "\x01");
        s = text ? text : "";
        NLSFree(text);
        const char* label = printer_label_bytes(p);
        at = s.find('\x01');
        // If the format has no marker, the name span is empty at 0, so no piece of the row is
        // drawn as the name.
        if (at == std::string::npos) {
            at = 0;
            size = 0;
        } else {
            size = std::strlen(label ? label : "");
            s.replace(at, 1, label ? label : "");
        }
        break;
    }
    }
    if (name_at)
        *name_at = at;
    // This clamps the span to the text. For LabelOnly "lab", npos gives 3 - 0, so name_at is 0 and
    // name_size is 3.
    if (name_size)
        *name_size = std::min(size, s.size() - at);
    return s;
}

// Makes the rows of the variant's dialog from the given list, in its order. A null list yields no
// rows.
std::vector<SelectionRow> selection_rows(const SelectionVariant& v, NodeList* printers)
{
    std::vector<SelectionRow> rows;
    std::set<std::string> seen;
    for (int i = 0; printers && i <= printers->last; ++i) {
        const PrinterNode* p = printer_of(printers->items[i]);
        if (!p || !selection_lists(v.id, p))
            continue;
        size_t at = 0, size = 0;
        std::string text = selection_row_text(v, p, &at, &size);
        // A row whose text is already listed is dropped, and the first printer with that text
        // keeps its number. For example, two printers on one host give a single HostOnly row.
        if (seen.insert(text).second)
            rows.push_back({text, p->number, at, size});
    }
    return rows;
}

// Whether a typed character is allowed in a checked form field: digits, letters and the characters
// ":-_/,." pass the check.
bool entry_char_allowed(int c)
{
    return charAllowed(c, CHAR_DIGIT | CHAR_LETTER, ":-_/,.", nullptr);
}

// Returns 0 when the printer's server can show a page, else the message id to show. Types below 7
// are refused.
int web_server_refusal(const PrinterNode* printer)
{
    if (!printer || !printer->info)
        return msg::QVNoPrinterInfo;
    return printer->info->server_type < 7 ? msg::QVNoBrowserRunning : 0;
}
