// The variants of the printer-selection dialog by MenuButtonId: title,
// list label, which printers are listed and how, single or multiple
// choice, the form under the list and the help topic; and the rows a
// variant lists. No widgets here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NodeList;
struct PrinterNode;

enum class SelectionChoice { NoChoice, One, Several, SeveralIfPrivileged };
enum class SelectionForm { NoForm, AddPrinter, PrinterName, SaveView, Community };
enum class SelectionRowText { PortAndLabel, HostOnly, LabelOnly };

struct SelectionVariant {
    int id;
    int title;  // message numbers
    int label;
    bool shown_only;  // the printers on view, else all printers
    SelectionRowText row;
    SelectionChoice choice;
    SelectionForm form;
    const char* help;
};

// The variant of id, or null for an id without a selection dialog.
const SelectionVariant* selection_variant(int id);
// Whether the variant lists the printer (its filter: port mode, type and
// feature bits).
bool selection_lists(int id, const PrinterNode* printer);
// The text of the printer's row in the variant, and where in it the
// printer's name (or host) stands.
std::string selection_row_text(const SelectionVariant& v, const PrinterNode* printer,
                               size_t* name_at = nullptr, size_t* name_size = nullptr);

struct SelectionRow {
    std::string text;
    uint32_t number;
    size_t name_at = 0, name_size = 0;  // the name's bytes in text
};
// The rows of the variant for the list: printers the filter passes, one row
// per distinct text (the first printer of a print server stands for it).
std::vector<SelectionRow> selection_rows(const SelectionVariant& v, NodeList* printers);

// The host:port and name fields take letters, digits and ":-_/,.".
bool entry_char_allowed(int c);

// Why the printer's web page cannot be opened: 0 when its print server runs
// an HTTP server (type 7 and later), message 679 for a printer that is no
// longer managed (null), 2786 for an older print server.
int web_server_refusal(const PrinterNode* printer);
