// Set-up functions of the commands (device, queue, BOOTP, list and change
// commands, the spooler menu) and their table by program mode.
#include "model/show_node.h"
#include "program/command_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/navigation.h"
#include "engine/option_tables.h"
#include "engine/pending.h"
#include "engine/print_servers.h"
#include "model/printer_lists.h"
#include "program/option_interpreter.h"
#include "program/printer_selection.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/param_list.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/root_lock.h"
#include "runtime/signals.h"

namespace {

void require_privilege()
{
    if (!IsPrivileged()) {
        NLSShow(msg::GENNotPrivileged, MESSAGE_ERROR, "NP", nullptr, ProgramName());
        ProgramExit(-1);
    }
}

// Set once CheckCommandForm has taken the options of a "-c" form.
bool formChecked = false;

// The privilege and options of a command form with "-c": the ParamList is
// filled; a missing or unknown flag ends the program.
void check_command_form(int* argc, char** argv, int op, OptionList table)
{
    require_privilege();
    setOperation(op);
    if (ParseOptions(argc, argv, table) != 0)
        ProgramExit(-1);
    formChecked = true;
}

// "-c" present: the command runs from its options and ends.
void run_command_form(int* argc, char** argv, int op, OptionList table)
{
    if (!formChecked) {
        if (FindFlag(argc, argv, "-c") < 0)
            return;
        check_command_form(argc, argv, op, table);
    }
    setOperation(op);
    if (InstallOptions() != 0)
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
    runNextFunction(list_fn);
    // setNodeValue answers the stored text, or nothing after its message.
    bool ok = value != nullptr && setNodeValue(currentPathNode(), row.tag, value);
    std::free(value);
    return ok;
}

// Ends the command for a device or queue that could not be selected: not
// one of the list's, or no list at all for a lock another command held
// past its bound (which said so).
void invalid(int message)
{
    if (!RootLockFailed())
        NLSShow(message, MESSAGE_ERROR, "NP", nullptr);
    ProgramExit(-1);
}

// The remove commands: with the device or queue option, select it, confirm
// and remove, then end.
void remove_one(int* argc, char** argv, const OptionDescriptor& row, int op, const char* list_fn,
                int invalid_message)
{
    require_privilege();
    if (FindFlag(argc, argv, row.flag) < 0)
        return;
    if (!select_item(argc, argv, row, op, list_fn))
        invalid(invalid_message);
    doNext();
    doNext();
    ProgramExit(0);
}

// The change commands: with the device or queue option, select it and show
// its form; without, the list page to choose from.
void change_one(int* argc, char** argv, const OptionDescriptor& row, int op, const char* list_fn,
                const char* all_fn, int invalid_message)
{
    require_privilege();
    if (FindFlag(argc, argv, row.flag) < 0) {
        runNextFunction(all_fn);
        return;
    }
    if (!select_item(argc, argv, row, op, list_fn))
        invalid(invalid_message);
    doNext();
}

}  // namespace

void CheckHostListGiven(int argc, char** argv)
{
    const CommandEntry& running = RunningCommand();
    if (running.mode != MODE_LSVNTPRT && running.mode != MODE_CHVNTPRT)
        return;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 && (i + 1 == argc || argv[i + 1][0] == '-')) {
            checkHostsGiven(0);
            ProgramExit(-1);
        }
}

void CheckCommandForm(int* argc, char** argv)
{
    const CommandSetUpEntry& command = CommandSetUpOf(programIndex());
    if (command.form_options != nullptr && FindFlag(argc, argv, "-c") >= 0)
        check_command_form(argc, argv, command.mode, *command.form_options);
}

void SetUpVntprt(int* argc, char** argv)
{
    NodePtr* copy = findChildCopy(topMenu(), "vntprtTopNode");
    if (copy != nullptr)
        pushNode(copy);
}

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
    remove_one(argc, argv, rmvntdevDevice, 7, "get_device_list()", msg::VNTDeviceInvalid);
}

void SetUpRmvntque(int* argc, char** argv)
{
    remove_one(argc, argv, rmvntqueQueue, 11, "get_queue_list()", msg::VNTQueueInvalid);
}

void SetUpChvntdev(int* argc, char** argv)
{
    change_one(argc, argv, chvntdevDevice, 5, "get_device_list()", "chvirdev()",
               msg::VNTDeviceInvalid);
}

void SetUpChvntque(int* argc, char** argv)
{
    change_one(argc, argv, chvntqueQueue, 9, "get_queue_list()", "chvirprt()",
               msg::VNTQueueInvalid);
}

namespace {
void list_one(int* argc, char** argv, const OptionDescriptor& row, const OptionDescriptor& line,
              int op, const char* list_fn, const char* all_fn, int invalid_message)
{
    if (FindFlag(argc, argv, row.flag) < 0) {
        runNextFunction(all_fn);
        return;
    }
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

namespace {
// "-D": the printers are chosen interactively; true then.
bool take_interactive(int* argc, char** argv)
{
    int d = FindFlag(argc, argv, "-D");
    if (d < 0)
        return false;
    RemoveArgs(argc, argv, d, 1);
    TakeInteractiveSelection(argc, argv);
    return true;
}

// The server's printers with their entries; ends the program when the list
// cannot be loaded.
void load_printers()
{
    if (loadPrinterList() != 0)
        ProgramExit(-1);
    getPrinterEntries();
}
}  // namespace

void SetUpChvntprt(int* argc, char** argv)
{
    runNextFunction("chvntprt()");
    if (take_interactive(argc, argv))
        return;
    load_printers();
    if (InterpretOptions(argc, argv, chvntprtOptions) != 0 || changePrintServers() != 0)
        ProgramExit(-1);
    ProgramExit(0);
}

void SetUpLsvntprt(int* argc, char** argv)
{
    runNextFunction("lsvntprt()");
    if (take_interactive(argc, argv))
        return;
    load_printers();
    sortPrinters(allPrinters(), false);
    if (InterpretOptions(argc, argv, lsvntprtOptions) != 0 || listPrintServers() != 0)
        ProgramExit(-1);
    char* interactive = ParamListTake("interactive_tag");
    if (std::string(interactive) == "interactive") {
        NLSPrint(msg::GENPressReturn);
        std::fflush(stdout);
        char c;
        SignalAwareRead(0, &c, 1);
    }
    std::free(interactive);
    ProgramExit(0);
}

namespace {
constexpr CommandSetUpEntry setUps[] = {
    {MODE_CORVANE, TakePrinterSelection, nullptr},
    {MODE_LSVNTPRT, SetUpLsvntprt, nullptr},
    {MODE_CHVNTPRT, SetUpChvntprt, nullptr},
    {MODE_VNTPRT, SetUpVntprt, nullptr},
    {MODE_MKVNTDEV, SetUpMkvntdev, &mkvntdevOptions},
    {MODE_CHVNTDEV, SetUpChvntdev, nullptr},
    {MODE_LSVNTDEV, SetUpLsvntdev, nullptr},
    {MODE_RMVNTDEV, SetUpRmvntdev, nullptr},
    {MODE_MKVNTQUE, SetUpMkvntque, &mkvntqueOptions},
    {MODE_CHVNTQUE, SetUpChvntque, nullptr},
    {MODE_LSVNTQUE, SetUpLsvntque, nullptr},
    {MODE_RMVNTQUE, SetUpRmvntque, nullptr},
    {MODE_MKBOOTP, SetUpMkbootp, &mkbootpOptions},
};

constexpr bool setUpsInModeOrder()
{
    int i = 0;
    for (const CommandSetUpEntry& e : setUps)
        if (e.mode != i++)
            return false;
    return i == COMMAND_COUNT;
}
static_assert(setUpsInModeOrder(), "one set-up per command, in the order of the program modes");
}  // namespace

const CommandSetUpEntry& CommandSetUpOf(int mode)
{
    return setUps[mode];
}
