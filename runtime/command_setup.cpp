// Set-up functions of the command forms (device, queue, BOOTP, list and
// change commands).
#include "runtime/command_setup.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/option_tables.h"
#include "engine/pending.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/param_list.h"
#include "runtime/printer_selection.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/signals.h"

namespace {

// Ends the program with -1 after the not-privileged message naming the program. The make, remove
// and change forms for devices and queues, and the BOOTP form, call it first.
void require_privilege()
{
    if (!IsPrivileged()) {
        NLSShow(msg::GENNotPrivileged, MESSAGE_ERROR, "NP", nullptr, ProgramName());
        ProgramExit(-1);
    }
}

// "-c" present: the command runs from its options and ends.
void run_command_form(int* argc, char** argv, int op, OptionList table)
{
    // Without "-c" the arguments stay untouched and the caller goes on to the interactive form.
    // With it the program never returns: it ends with -1 on bad options, or with 0 after doNext.
    if (FindFlag(argc, argv, "-c") < 0)
        return;
    setOperation(op);
    if (InterpretOptions(argc, argv, table) != 0)
        ProgramExit(-1);
    doNext();
    ProgramExit(0);
}

// Selects the named device or queue on its list page; the list is built by
// get_device_list() or get_queue_list(). true when the value was accepted.
bool select_item(int* argc, char** argv, const OptionDescriptor& row, int op, const char* list_fn)
{
    setOperation(op);
    char* value = TakeFlagValue(argc, argv, row.flag);
    // The list function runs between setOperation and the setNodeValue call on the current path
    // node. A missing value makes the result false without setNodeValue being called, and the
    // value is freed with free either way.
    runNextFunction(list_fn);
    // setNodeValue answers the stored text, or nothing after its message.
    bool ok = value != nullptr && setNodeValue(currentPathNode(), row.tag, value);
    std::free(value);
    return ok;
}

void invalid(int message)
{
    NLSShow(message, MESSAGE_ERROR, "NP", nullptr);
    ProgramExit(-1);
}

}  // namespace

void SetUpMkvntdev(int* argc, char** argv)
{
    require_privilege();
    run_command_form(argc, argv, 4, mkvntdevOptions);
}

void SetUpMkvntque(int* argc, char** argv)
{
    require_privilege();
    run_command_form(argc, argv, 8, mkvntqueOptions);
}

void SetUpMkbootp(int* argc, char** argv)
{
    require_privilege();
    run_command_form(argc, argv, 12, mkbootpOptions);
}

void SetUpRmvntdev(int* argc, char** argv)
{
    require_privilege();
    // Without the device flag the caller continues interactively. With it, a rejected name ends
    // the program through invalid, so the steps after this run only for an accepted one.
    if (FindFlag(argc, argv, rmvntdevDevice.flag) < 0)
        return;
    if (!select_item(argc, argv, rmvntdevDevice, 7, "get_device_list()"))
        invalid(msg::VNTDeviceInvalid);
    // Unlike the change forms, the remove forms advance twice and end the program with 0 instead
    // of returning.
    doNext();
    doNext();
    ProgramExit(0);
}

void SetUpRmvntque(int* argc, char** argv)
{
    require_privilege();
    if (FindFlag(argc, argv, rmvntqueQueue.flag) < 0)
        return;
    if (!select_item(argc, argv, rmvntqueQueue, 11, "get_queue_list()"))
        invalid(msg::VNTQueueInvalid);
    doNext();
    doNext();
    ProgramExit(0);
}

void SetUpChvntdev(int* argc, char** argv)
{
    require_privilege();
    // Without the device flag chvirdev() runs and the caller goes on. With it the form advances
    // once after the selection and returns, with the program still running.
    if (FindFlag(argc, argv, chvntdevDevice.flag) < 0) {
        runNextFunction("chvirdev()");
        return;
    }
    if (!select_item(argc, argv, chvntdevDevice, 5, "get_device_list()"))
        invalid(msg::VNTDeviceInvalid);
    doNext();
}

void SetUpChvntque(int* argc, char** argv)
{
    require_privilege();
    if (FindFlag(argc, argv, chvntqueQueue.flag) < 0) {
        runNextFunction("chvirprt()");
        return;
    }
    if (!select_item(argc, argv, chvntqueQueue, 9, "get_queue_list()"))
        invalid(msg::VNTQueueInvalid);
    doNext();
}

namespace {
void list_one(int* argc, char** argv, const OptionDescriptor& row, const OptionDescriptor& line,
              int op, const char* list_fn, const char* all_fn, int invalid_message)
{
    if (FindFlag(argc, argv, row.flag) < 0) {
        runNextFunction(all_fn);
        return;
    }
    // The line flag is looked for before the selection. With it the selected node is shown in line
    // display mode and the program ends with 0; without it the call returns after doNext. Without
    // the item flag, the all-items function runs instead.
    bool in_lines = FindFlag(argc, argv, line.flag) >= 0;
    if (!select_item(argc, argv, row, op, list_fn))
        invalid(invalid_message);
    doNext();
    if (in_lines) {
        SetDisplayMode(DISPLAY_LINE);
        ShowNode(currentPathNode());
        ProgramExit(0);
    }
}
}  // namespace

void SetUpLsvntdev(int* argc, char** argv)
{
    list_one(argc, argv, lsvntdevDevice, lsvntdevLine, 6, "get_device_list()", "lsvirdev()",
             msg::VNTDeviceInvalid);
}

void SetUpLsvntque(int* argc, char** argv)
{
    list_one(argc, argv, lsvntqueQueue, lsvntqueLine, 10, "get_queue_list()", "lsvirprt()",
             msg::VNTQueueInvalid);
}

void SetUpChvntprt(int* argc, char** argv)
{
    runNextFunction("chvntprt()");
    // chvntprt() runs in both cases; with "-D", that flag is removed from the arguments and the
    // interactive selection takes over, returning to the caller.
    if (int d = FindFlag(argc, argv, "-D"); d >= 0) {
        RemoveArgs(argc, argv, d, 1);
        TakeInteractiveSelection(argc, argv);
        return;
    }
    // The command path: any step that fails ends the program with -1, and success ends it with 0,
    // so the function returns only after "-D".
    if (loadPrinterList() != 0)
        ProgramExit(-1);
    getPrinterEntries();
    if (InterpretOptions(argc, argv, chvntprtOptions) != 0 || changePrintServers() != 0)
        ProgramExit(-1);
    ProgramExit(0);
}

void SetUpLsvntprt(int* argc, char** argv)
{
    runNextFunction("lsvntprt()");
    if (int d = FindFlag(argc, argv, "-D"); d >= 0) {
        RemoveArgs(argc, argv, d, 1);
        TakeInteractiveSelection(argc, argv);
        return;
    }
    if (loadPrinterList() != 0)
        ProgramExit(-1);
    getPrinterEntries();
    // The printers are sorted by label before the options are interpreted and listPrintServers
    // runs.
    sortAllPrintersByLabel();
    if (InterpretOptions(argc, argv, lsvntprtOptions) != 0 || listPrintServers() != 0)
        ProgramExit(-1);
    char* interactive = ParamListTake("interactive_tag");
    // When the options left interactive_tag as "interactive", the prompt is flushed before a
    // one-byte read from standard input, so it shows before the program waits. The read's result
    // is not checked.
    if (std::string(interactive) == "interactive") {
        NLSPrint(msg::GENPressReturn);
        std::fflush(stdout);
        char c;
        SignalAwareRead(0, &c, 1);
    }
    std::free(interactive);
    ProgramExit(0);
}
