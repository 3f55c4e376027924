// The character front end's operations table: its start, set-up, loops and
// clean-up, the pages by node kind, the actions it switches as keys, the
// working line and the prompts. RegisterCharFrontEnd hands it to the
// display-mode layer when the program starts.
#include <cstdio>

#include "charui/charui.h"
#include "engine/navigation.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/command_table.h"

namespace {

int start(int* argc, char** argv)
{
    init_char_application(argc, argv);
    return 1;  // no GUI
}

// The start-up pause first, when messages on standard error asked for it.
void set_up(int argc, char** argv)
{
    if (StartupPauseRequested()) {
        char* text = NLSFormat(msg::GENPressAnyKey);
        std::fprintf(stderr, "\n%s\n", text);
        NLSFree(text);
        readKey();
    }
    startCharInterface(argc, argv);
}

void run_main_loop()
{
    if (RunningCommand().full_manager)
        runPrinterListLoop();
    runMenuLoop();
}

void show_contacting()
{
    char* text = NLSFormat(msg::VNTCreatingDevice);
    showWorkingMessage(text);
    NLSFree(text);
}

void show_node(NodePtr* node)
{
    void* r = node->data;
    switch (node->kind) {
    case MENU: showMenuPage(static_cast<MenuNode*>(r)); break;
    case TEXT_LINES: showHelpPage(static_cast<StringVector*>(r)); break;
    case SCLIST:
    case DYNLIST: showListPage(static_cast<ListNode*>(r)); break;
    case STRING: showStringPage(static_cast<StringNode*>(r)); break;
    case NUMBER: showNumberPage(static_cast<NumberNode*>(r)); break;
    case MESSAGE: showMessagePage(static_cast<MessageNode*>(r)); break;
    case TEXT_ROW: showTextPage(static_cast<TextRow*>(r)); break;
    case PANEL: showPanelPage(); break;
    case PRINTERS: showPrinterListPage(static_cast<NodeList*>(r)); break;
    case OUTPUT: showOutputPage(node); break;
    default: break;
    }
}

FrontEndOps table()
{
    FrontEndOps ops = {};
    ops.start = start;
    ops.set_up = set_up;
    ops.run_main_loop = run_main_loop;
    ops.clean_up = endCharInterface;
    ops.show_contacting = show_contacting;
    ops.wait_page_input = waitForChoice;
    ops.wait_printer_list_input = waitForPrinterChoice;
    ops.show_node = show_node;
    ops.show_accept = enableAcceptKey;
    ops.hide_accept = disableAcceptKey;
    ops.show_cancel = enableCancelKey;
    ops.hide_cancel = disableCancelKey;
    ops.show_done = enableDoneKey;
    ops.hide_done = disableDoneKey;
    ops.show_apply = enableApplyKey;
    ops.hide_apply = disableApplyKey;
    ops.enable_add_printer = enableAddPrinterKey;
    ops.disable_add_printer = disableAddPrinterKey;
    ops.enable_remove_printer = enableRemovePrinterKey;
    ops.enable_refresh_printer = enableRefreshPrinterKey;
    return ops;
}

}  // namespace

void RegisterCharFrontEnd()
{
    static const FrontEndOps ops = table();
    SetFrontEnd(FRONT_END_CHAR, &ops);
}
