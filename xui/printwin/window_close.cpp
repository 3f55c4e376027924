// How the rest of the system acts on an open printer window: closing it
// (Close button, ClosePrinterWindow), the shell's destroy callback, the board
// made insensitive or rebuilt (PrinterWindowInsensitive and ...Sensitive) and
// the busy cursor (PrinterWindowBusy).
#include <cstdint>

#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "model/printer_callbacks.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "xui/front_end.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/cursors.h"

namespace {

// Any non-null value marks the lock-entry word as set.
void* const kLockEntrySet = reinterpret_cast<void*>(intptr_t(1));

void forget_window(FullGuiNode* gui)
{
    gui->board = nullptr;
    gui->icon_window = nullptr;
    gui->tiled_board = nullptr;
}

// The window's tab record no longer shows a Status page.
void release_tab_record(const PrinterNode* p)
{
    if (TabRecord* tabs = find_tab_record(static_cast<int>(p->number))) {
        tabs->pages[2] = nullptr;
        tabs->tabs[2] = nullptr;
        tabs->in_use = 0;
    }
}

// The StatusNode's window words pointed into the window's Status page:
// they go with it, so nothing refills or reads destroyed lists.
void release_status_page(PrinterNode* p, Widget page)
{
    StatusNode* status = get_status_node(p);
    if (!status || !page || status_word(status, EXT_STATUS_SHELL) != page)
        return;
    set_status_word(status, EXT_STATUS_SHELL, nullptr);
    set_status_word(status, EXT_STATUS_ERROR_LIST, nullptr);
    set_status_word(status, EXT_STATUS_INFO_LIST, nullptr);
}

Widget status_page_of(const PrinterNode* p)
{
    TabRecord* tabs = find_tab_record(static_cast<int>(p->number));
    return tabs && tabs->count > 2 ? tabs->pages[2] : nullptr;
}

}  // namespace

void closePrinterWindow(void*, NodePtr* row, void*)
{
    PrinterNode* p = printer_of(row);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!p || !gui)
        return;
    // The record goes first and the guard is set before the shell is
    // destroyed: outside event dispatch the destroy callback runs at once.
    if (is_adapter_view(p) && gui->board) {
        set_list_entry_guard(1);
        remove_adapter_view(static_cast<int>(p->number));
    }
    Widget board = static_cast<Widget>(gui->board);
    Widget icon = static_cast<Widget>(gui->icon_window);
    release_status_page(p, status_page_of(p));
    release_tab_record(p);
    forget_window(gui);
    if (icon)
        XtDestroyWidget(XtParent(icon));
    if (board)
        XtDestroyWidget(XtParent(board));
    p->lock_entry = nullptr;
}

void printerWindowDestroyed(Widget, XtPointer client_data, XtPointer)
{
    PrinterNode* p = printer_of(static_cast<NodePtr*>(client_data));
    if (!p)
        return;
    if (FullGuiNode* gui = get_full_gui_node(p))
        forget_window(gui);
    release_status_page(p, status_page_of(p));
    release_tab_record(p);
    // The printer's extended-status window goes with it.
    closeExtendedStatusWindow(nullptr, static_cast<NodePtr*>(client_data), nullptr);
    PanelNode* panel = get_panel_node(p);
    if (panel) {
        panel->in_graphical_window = nullptr;
        if (!panel->open_on_screen && panel->registered && p->info) {
            panel->registered = 0;
            qv_unregister_panel(&p->info->address, qvCallback, intptr_t(p->number));
        }
    }
    if (is_adapter_view(p) && !list_entry_guard())
        remove_adapter_view(static_cast<int>(p->number));
    set_list_entry_guard(0);
    p->lock_entry = nullptr;
}

void setPrinterWindowSensitive(NodePtr* row, int on)
{
    PrinterNode* p = printer_of(row);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!gui || !gui->board)
        return;
    Widget board = static_cast<Widget>(gui->board);
    if (!on || get_port_mode(p) == 0) {
        XtSetSensitive(board, False);
        return;
    }
    XtSetSensitive(board, True);
    p->lock_entry = kLockEntrySet;
    buildPrinterBoard(row, XtParent(board), static_cast<int>(p->number));
    if (gui->board)
        undefine_cursor(static_cast<Widget>(gui->board));
}

void showPrinterWindowBusy(NodePtr* row)
{
    FullGuiNode* gui = get_full_gui_node(printer_of(row));
    if (gui && gui->board)
        define_cursor(static_cast<Widget>(gui->board), CURSOR_WATCH);
}
