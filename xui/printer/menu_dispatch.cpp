// menuDispatch: the action of every MenuButtonId, with the watch cursor
// over the work area while it runs and the guard against a navigation step
// that arrives while another runs.
#include "model/show_node.h"
#include "xui/printer/menu_dispatch.h"

#include <cstdint>
#include <cstdio>

#include <Xm/Text.h>

#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "xui/pages/text_fields.h"
#include "xui/printer/menu_actions.h"
#include "xui/shell/action_bar.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/text_registry.h"
#include "xui/shell/widgets.h"

namespace {

unsigned char inProgress = 0;

void unused_id(int id)
{
    char text[64];
    std::snprintf(text, sizeof text, "\nMenuButton: %d.", id);
    append_message(text);
}

void return_to_main_screen()
{
    unsigned char chained = chainedMode();
    setChainedMode(1);
    finishAction();
    setChainedMode(chained);
    hide_accept_button();
    hide_apply_button();
    ShowNode(currentNode());
}

void apply_settings()
{
    if (NextFunction fn = findNextFunction("set_menu()"))
        fn();
}

// The navigation actions 41 to 45: one at a time.
void navigate(int id)
{
    if (inProgress)
        return;
    inProgress = 1;
    // A step chosen from the keyboard leaves the field being typed into
    // with its focus: its value is stored and checked first.
    if (id == MENU_FORWARD || id == MENU_DONE || id == MENU_APPLY)
        commit_focused_text_field();
    switch (id) {
    case MENU_FORWARD:
    case MENU_DONE: doNext(); break;
    case MENU_APPLY: apply_settings(); break;
    case MENU_RETURN: return_to_main_screen(); break;
    case MENU_BACK: goBack(); break;
    default: break;
    }
    inProgress = 0;
}

void delete_selection()
{
    if (Widget field = get_selection_text_field())
        XmTextRemove(field);
}

void perform(Widget widget, int id)
{
    switch (id) {
    case MENU_EXIT: ProgramExit(0);
    case MENU_DELETE_SELECTION: delete_selection(); break;
    case MENU_CLEAR: clear_message_window(); break;
    case 10: case 11: case 19: case 20: case 48: case 50: case 52: case 55: case 56: case 67:
        start_menu_program(id);
        break;
    case 12: case 14: case 16: case 18: case 24: case 26: case 28: case 30: case 31: case 33:
    case 35: case 37: case 39: case 59:
        open_printer_selection(widget, id);
        break;
    case 13: case 21: case 22: case 23: case 25: case 27: case 29: case 32: case 34: case 36:
    case 38: case 49: case 51:
        act_on_current_printer(id);
        break;
    case MENU_ABOUT: openAboutFromMenu(); break;
    case MENU_FORWARD:
    case MENU_APPLY:
    case MENU_RETURN:
    case MENU_DONE:
    case MENU_BACK: navigate(id); break;
    case MENU_NEXT_PAGE: append_message("\nMenuButton NEXT."); break;
    case MENU_PREVIOUS_PAGE: append_message("\nMenuButton PREVIOUS."); break;
    case 53: open_find_printer(widget); break;
    case 54: open_printer_web_page(); break;
    case MENU_HELP: show_current_help(); break;
    case 61: case 62: case 63: case 64: case 65: case 66: open_web_site(id - 60); break;
    case MENU_RESTART:
        NLSShow(msg::QVRestartClient, MESSAGE_QUESTION, "NR", "restart()");
        break;
    default: unused_id(id); break;
    }
}

}  // namespace

void menuDispatch(Widget widget, XtPointer client_data, XtPointer)
{
    int id = static_cast<int>(reinterpret_cast<intptr_t>(client_data));
    Widget area = get_scrolled_window();
    bool outer = !inProgress;
    // The watch cursor shows while the action runs; nothing waits after it.
    if (outer)
        set_busy_cursor(1, area);
    perform(widget, id);
    if (outer && !inProgress)
        set_busy_cursor(0, area);
}

void openAboutFromMenu()
{
    show_about_dialog(get_scrolled_window());
}
