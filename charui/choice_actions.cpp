// What the action of a typed letter does on a node page.
#include "charui/keys.h"
#include "charui/paging.h"
#include "charui/printer_screen.h"
#include "charui/prompt.h"
#include "charui/terminal.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "model/help_topics.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/show_node.h"
#include "runtime/display.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"

namespace {

// Add, remove or refresh a printer: a dialogue of its own, with its own
// keys, after which the printer list comes back.
void runPrinterDialogue(int action)
{
    SetNodeStatus(1);
    PageWindow window = pageWindow();
    unsigned mask = actionMask();
    setActionMask(PRINTER_DIALOGUE_MASK);
    restoreTerminalMode();
    runPrinterAction(action);
    setActionMask(mask);
    pageWindow() = window;
    static NodePtr* list = create_node_ptr(PRINTERS, nullptr, "From setWhichAction");
    if (list != nullptr) {
        list->data = shownPrinters();
        ShowNode(list);
    }
    setRawMode();
}

}  // namespace

int setWhichAction(int character, NodePtr*)
{
    int action = actionForKey(character);
    switch (action) {
    case ACTION_FORWARD:
        pageForward();
        break;
    case ACTION_BACKWARD:
        pageBackward();
        break;
    case ACTION_HELP:
        restoreTerminalMode();
        show_help_topic(nullptr, nullptr);
        setRawMode();
        break;
    case ACTION_APPLY:
        set_menu();
        break;
    case ACTION_LOCK_PANEL:
    case ACTION_UNLOCK_PANEL:
    case ACTION_RESET_PRINT_SERVER:
    case ACTION_RESET_PRINTER:
        runPrinterAction(action);
        break;
    case ACTION_ADD_PRINTER:
    case ACTION_REMOVE_PRINTER:
    case ACTION_REFRESH_PRINTER:
        runPrinterDialogue(action);
        break;
    case ACTION_YES:
    case ACTION_OK:
    case ACTION_ACCEPT:
    case ACTION_DONE:
        SetNodeStatus(1);
        setFieldRecheck(0);
        break;
    case ACTION_NO:
    case ACTION_CANCEL:
        // Going back also ends the entry of a field that failed its check,
        // so that the page under it is read again.
        SetNodeStatus(0);
        setFieldRecheck(0);
        break;
    case ACTION_EXIT:
        ProgramExit(0);
    default:
        break;
    }
    return action;
}
