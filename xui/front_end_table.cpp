// The X front end's operations table: its start, main window, event loop
// and clean-up, the server poll, splash and "Contacting" dialog, the
// printer-window events, the pages by node kind and the action bar.
// RegisterXFrontEnd hands it to the display-mode layer when the program
// starts.
#include "model/model_hooks.h"
#include "model/nodes.h"
#include "model/printer_load.h"
#include "runtime/display.h"
#include "xui/front_end.h"
#include "xui/printer/printer_rows.h"
#include "xui/printer/window_events.h"
#include "xui/printwin/printer_window.h"

namespace {

// 1 when the command runs without the GUI; else the toolkit runs and the
// data model's seams get the X busy cursor and status line.
int start(int* argc, char** argv)
{
    int noGui = init_x_application(argc, argv);
    if (!noGui)
        install_x_model_hooks();
    return noGui;
}

void set_up(int argc, char** argv)
{
    ModelHooks hooks = GetModelHooks();
    hooks.show_panel_lock_state = showPanelLockState;
    SetModelHooks(hooks);
    create_main_window(argc, argv);
}

void poll_server()
{
    pollServer(1, 0);
}

void show_node(NodePtr* node)
{
    void* r = node->data;
    switch (node->kind) {
    case MENU: build_field_form_page(static_cast<MenuNode*>(r), 0); break;
    case TEXT_LINES: show_help_window(static_cast<StringVector*>(r)); break;
    case SCLIST:
    case DYNLIST: build_menu_page(static_cast<ListNode*>(r), 0); break;
    case STRING:
        ShowAcceptAction();
        build_string_page(static_cast<StringNode*>(r), 0);
        break;
    case NUMBER:
        ShowAcceptAction();
        build_number_page(static_cast<NumberNode*>(r), 0);
        break;
    case MESSAGE: show_message_node(static_cast<MessageNode*>(r), 0); break;
    case TEXT_ROW: build_text_row_page(static_cast<TextRow*>(r), 0); break;
    case PANEL: refreshPanel(static_cast<NodePtr*>(r)); break;
    case PRINTERS:
        // The rows are built once the printers have loaded.
        if (loadingDone())
            refresh_printer_list(static_cast<NodeList*>(r));
        break;
    case OUTPUT: append_message_lines(node); break;
    default: break;
    }
}

FrontEndOps table()
{
    FrontEndOps ops = {};
    ops.start = start;
    ops.set_up = set_up;
    ops.run_main_loop = run_main_loop;
    ops.clean_up = cleanup_x_interface;
    ops.poll_server = poll_server;
    ops.show_splash = show_splash;
    ops.close_splash = close_splash;
    ops.show_contacting = show_contacting_dialog;
    ops.close_contacting = close_contacting_dialog;
    ops.printer_window_event = DispatchPrinterWindowEvent;
    ops.pump_events = drainEvents;
    ops.show_node = show_node;
    ops.show_accept = show_accept_button;
    ops.hide_accept = hide_accept_button;
    ops.show_cancel = show_cancel_button;
    ops.hide_cancel = hide_cancel_button;
    ops.show_done = show_done_button;
    ops.hide_done = hide_done_button;
    ops.show_apply = show_apply_button;
    ops.hide_apply = hide_apply_button;
    ops.show_paging = show_arrow_buttons;
    ops.hide_paging = hide_arrow_buttons;
    ops.disable_accept = disable_accept;
    ops.enable_accept = enable_accept;
    return ops;
}

}  // namespace

void RegisterXFrontEnd()
{
    static const FrontEndOps ops = table();
    SetFrontEnd(FRONT_END_X, &ops);
}
