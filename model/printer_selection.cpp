// Printer selection: applying a choice of printers to the printer lists
// (starting and stopping the server's reports), saving it as a view file,
// and choosing printers by pattern.
#include "model/printer_selection.h"

#include <cstdlib>
#include <cstring>

#include "client/server_wait.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "model/view_files.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"

namespace {

// 0 means no current printer. hide resets it when the current printer leaves the choice.
uint32_t currentPrinter = 0;
// apply_printer_selection does nothing until this is set.
unsigned char listDrawn = 0;

bool selected(const unsigned* selection, uint32_t number)
{
    // selection[0] holds the count and the numbers sit at 1..count. A null selection chooses
    // nothing. The scan is linear, so applying a choice costs printers times chosen.
    for (unsigned i = 1; selection && i <= selection[0]; ++i)
        if (selection[i] == number)
            return true;
    return false;
}

void show(PrinterNode* printer)
{
    // The status is marked changed even when already watched, so the screen redraws it. The
    // monitor starts only when there is no status node or it is not registered.
    StatusNode* status = get_status_node(printer);
    mark_status_changed(status);
    if (!status || !status->registered)
        start_status_monitor(printer, qvCallback);
}

void hide(NodePtr* row, PrinterNode* printer)
{
    if (current_printer_id() == printer->number)
        set_current_printer_id(0);
    PanelNode* panel = get_panel_node(printer);
    // The registered flag is cleared before the unregister request. The board and panel windows
    // close only when their flags show they are open.
    if (panel && panel->registered) {
        panel->registered = 0;
        qv_unregister_panel(&printer->info->address, qvCallback, intptr_t(printer->number));
        FullGuiNode* gui = get_full_gui_node(printer);
        if (gui && gui->board)
            NotifyPrinterWindows(row, PrinterWindowEvent::ClosePrinterWindow);
        if (panel->open_on_screen)
            NotifyPrinterWindows(row, PrinterWindowEvent::DestroyPanel);
    }
    StatusNode* status = get_status_node(printer);
    // Monitoring stops only if registered. Each status window is closed only when its word is
    // nonzero.
    if (status) {
        if (status->registered)
            stop_status_monitor(printer, qvCallback);
        if (status->words[0])
            NotifyPrinterWindows(row, PrinterWindowEvent::ClosePrinterStatus);
        if (status->words[1])
            NotifyPrinterWindows(row, PrinterWindowEvent::CloseExtendedStatus);
    }
}

// The registrations and unregistrations of a choice go a window at a time:
// a burst of thousands would overrun the server, and its resends and ours
// would hold up every later request (the exit's among them). A server that
// takes up none of a window for kPaceSeconds is not waited for again
// (false).
bool pace(int window)
{
    constexpr long kPaceSeconds = 5;
    // With fewer requests in flight than the window, this returns at once without pumping.
    // Otherwise it pumps until the count falls below the window or kPaceSeconds pass.
    return qv_requests_in_flight() < window ||
           pumpUntil([window] { return qv_requests_in_flight() < window; }, kPaceSeconds);
}

}  // namespace

void setPrinterListDrawn(unsigned char drawn) { listDrawn = drawn; }
unsigned char printerListDrawn() { return listDrawn; }
void set_current_printer_id(uint32_t number) { currentPrinter = number; }
uint32_t current_printer_id() { return currentPrinter; }

void apply_printer_selection(const unsigned* selection)
{
    // Before the list is drawn a choice is ignored entirely, with no registrations and no refresh.
    if (!listDrawn)
        return;
    watch_selection_applied();
    NodeList* shown = shownPrinters();
    // The shown list is emptied, then refilled in the order of the list of all printers.
    while (shown && shown->last >= 0)
        pop_node_list(shown);
    const int window = qv_load_window();
    bool paced = true;
    NodeList* all = allPrinters();
    for (int i = 0; all && i <= all->last; ++i) {
        NodePtr* row = all->items[i];
        PrinterNode* printer = printer_of(row);
        if (!printer || !printer->info)
            continue;
        // Because of the short-circuit, once pace returns false it is not called again for the
        // rest of this choice, and the remaining requests go out unpaced.
        paced = paced && pace(window);
        // Every printer with an entry is either shown or hidden, so printers leaving the choice
        // lose their registrations and windows.
        if (selected(selection, printer->number)) {
            append_node_list(shown, row);
            show(printer);
        } else {
            hide(row, printer);
        }
    }
    // One refresh after the whole loop, rather than one per printer.
    NotifyPrinterWindows(nullptr, PrinterWindowEvent::RefreshPrinterList);
}

void save_printer_view(const unsigned* selection, const char* file_name,
                       const HostRecord* server_host)
{
    // With no file name or an empty choice, nothing is created and no message is shown.
    if (!file_name || !*file_name || !selection || selection[0] == 0)
        return;
    FILE* f = create_view_file(file_name);
    if (!f) {
        NLSShow(msg::GENFileNotCreated, MESSAGE_INFO, "ANF", nullptr, OutsideText(file_name).terminal());
        return;
    }
    // The view holds the server's host name, then one view_address line per chosen printer, in the
    // order of the list of all printers.
    write_view_header(f, host_record_name_bytes(server_host));
    NodeList* all = allPrinters();
    for (int i = 0; all && i <= all->last; ++i) {
        PrinterNode* printer = printer_of(all->items[i]);
        if (printer && printer->info && selected(selection, printer->number))
            std::fprintf(f, "%s\n", view_address(&printer->info->address).c_str());
    }
    // fclose is called even when the flush failed. "Created" is shown only when both the flush and
    // the close succeed.
    bool written = std::fflush(f) == 0;
    written = std::fclose(f) == 0 && written;
    if (written)
        NLSShow(msg::GENFileCreated, MESSAGE_INFO, "ANF", nullptr, OutsideText(file_name).terminal());
    else
        NLSShow(msg::GENFileNotCreated, MESSAGE_INFO, "ANF", nullptr, OutsideText(file_name).terminal());
}

std::vector<std::string> split_pattern(const char* pattern, bool address)
{
    std::vector<std::string> pieces;
    std::string text = pattern ? pattern : "";
    // In address mode the text is split at every ".", keeping empty pieces. Example: "10..*.5"
    // gives "10", "", "*", "5".
    if (address) {
        size_t from = 0;
        for (;;) {
            size_t dot = text.find('.', from);
            pieces.push_back(text.substr(from, dot == std::string::npos ? std::string::npos
                                                                        : dot - from));
            if (dot == std::string::npos)
                break;
            from = dot + 1;
        }
        return pieces;
    }
    // In name mode each run of "*" becomes one "*" piece. Example: "ab**c*" gives "ab", "*", "c",
    // "*". An empty pattern gives no pieces and so matches nothing.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '*') {
            while (i < text.size() && text[i] == '*')
                ++i;
            pieces.push_back("*");
        } else {
            size_t end = text.find('*', i);
            if (end == std::string::npos)
                end = text.size();
            pieces.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return pieces;
}

bool match_pattern(const std::vector<std::string>& pieces, const char* name)
{
    if (!name || pieces.empty())
        return false;
    std::string text = name;
    // A single literal piece must equal the whole name.
    if (pieces.size() == 1 && pieces[0] != "*")
        return text == pieces[0];
    size_t pos = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string& piece = pieces[k];
        if (piece == "*") {
            if (k + 1 == pieces.size())
                return true;
            continue;
        }
        // A literal at index 0 must be a prefix of the name. Later literals are searched left to
        // right from the end of the previous match, so a leading "*" lets the next literal occur
        // anywhere. Example: "lab*" matches "lab7".
        if (k == 0) {
            if (text.compare(0, piece.size(), piece) != 0)
                return false;
            pos = piece.size();
        } else {
            size_t at = text.find(piece, pos);
            if (at == std::string::npos)
                return false;
            pos = at + piece.size();
        }
    }
    return true;
}

bool match_address_pattern(const std::vector<std::string>& pieces, const unsigned char ip[4])
{
    for (size_t i = 0; i < 4; ++i) {
        // Octets with a missing, empty or "*" piece match anything, and pieces past the fourth are
        // ignored. Example: "10.1" matches every 10.1.x.x.
        if (i >= pieces.size() || pieces[i].empty() || pieces[i] == "*")
            continue;
        char* end = nullptr;
        long v = std::strtol(pieces[i].c_str(), &end, 10);
        // A given octet must be wholly decimal and equal to the address byte. Example: "10.a"
        // fails.
        if (*end != '\0' || v != ip[i])
            return false;
    }
    return true;
}

void select_printers(int mode, const char* pattern)
{
    // Mode 1 matches host names, mode 2 the server's printer names, and mode 3 addresses.
    std::vector<std::string> pieces = split_pattern(pattern, mode == 3);
    // Slot 0 is reserved for the count, which is filled in once the loop knows it.
    std::vector<unsigned> selection(1, 0);
    NodeList* all = allPrinters();
    for (int i = 0; all && i <= all->last; ++i) {
        PrinterNode* printer = printer_of(all->items[i]);
        if (!printer || !printer->info)
            continue;
        bool match = mode == 1   ? match_pattern(pieces, printer_host_bytes(printer))
                     : mode == 2 ? match_pattern(pieces, get_printer_name(printer).bytes())
                                 : match_address_pattern(
                                       pieces, get_printer_address(&printer->info->address));
        if (match)
            selection.push_back(printer->number);
    }
    selection[0] = unsigned(selection.size() - 1);
    // The choice takes effect only after the list has been drawn, as apply_printer_selection
    // requires.
    apply_printer_selection(selection.data());
}
