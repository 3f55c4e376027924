// StartMain: global options, catalog, front-end start, InitProgram, the
// per-command set-up, the interface and its main loop. Also the memory
// set-up (printer lists, engine stacks, main menu tree) and its clean-up.
#include "model/show_node.h"
#include "program/startup.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "client/qvapi.h"
#include "client/trace.h"
#include "engine/pending.h"
#include "engine/server_link.h"
#include "model/help_topics.h"
#include "model/model_hooks.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/read_nodes.h"
#include "model/trace.h"
#include "program/command_setup.h"
#include "program/display/display_layer.h"
#include "program/main_menu.h"
#include "program/printer_selection.h"
#include "program/server_host.h"
#include "runtime/arguments.h"
#include "runtime/command_runner.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/file_utils.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/settings.h"
#include "runtime/signals.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"

namespace {

int memory_set_up_hook()
{
    return IsMemorySetUp();
}

// The engine's questions on the server link.
HostRecord* decided_server_host()
{
    return ServerHost(nullptr, nullptr);
}

int serverless_hook()
{
    return ServerlessMode;
}

// The interface part of the exit routine.
void cleanup_hook()
{
    CleanupInterface();
    if (RunningCommand().full_manager)
        ExitDisplayHook();
}

// "-debug[file][:level]": every trace bit, or the level given after ":".
void take_debug_option(int* argc, char** argv)
{
    if (FindFlag(argc, argv, "-debug") < 0)
        return;
    DebugLevel = -1;
    char* value = TakeFlagValue(argc, argv, "-debug");
    std::string file = "-";
    if (value != nullptr) {
        std::string v = value;
        size_t colon = v.find(':');
        if (colon != std::string::npos) {
            std::string level = v.substr(colon + 1);
            v.erase(colon);
            if (!level.empty())
                DebugLevel = (int)std::strtol(level.c_str(), nullptr, 10);
        }
        if (!v.empty())
            file = v;
        std::free(value);
    }
    open_trace_file(file.c_str());  // with the user's rights, never through a link
    ModelTraceFile = TraceFile();
}

// "-packet size": 64 to 8192 bytes, else message 633 and -1 at once.
void take_packet_option(int* argc, char** argv)
{
    if (FindFlag(argc, argv, "-packet") < 0)
        return;
    char* value = TakeFlagValue(argc, argv, "-packet");
    long size = 0;
    if (value != nullptr) {
        char* end = nullptr;
        errno = 0;
        size = std::strtol(value, &end, 10);
        if (errno != 0 || end == value || *end != '\0')
            size = 0;
    }
    std::free(value);
    if (size < 64 || size > 8192) {
        NLSPrint(msg::QVDpacketsize, 8192);
        std::fflush(stdout);
        std::exit(-1);
    }
    SetPacketSize((int)size);
}

// The privilege is decided from the command's name before any file the
// user names, the catalog of the user's language or a front end is touched:
// from here on a user who is not to run as root holds no root at all.
void decide_privilege(const char* argument0)
{
    FillProgramNames();
    char* base = BaseName(argument0);
    char* name = ArgumentText(base);
    std::free(base);
    findProgramIndex(&name);
    IsPrivileged();
}

void free_tree(NodePtr* tree)
{
    if (tree == nullptr)
        return;
    free_node_file(tree);
}

}  // namespace

void StartMain(int argc, char** argv)
{
    SetExitHooks({cleanup_hook, DisconnectFromServer, memory_set_up_hook, FreeAllMemory});
    SetServerLinkHooks({decided_server_host, serverless_hook});
    // The front ends fill their own hooks when they start.
    SetModelHooks({pushPending, nullptr, nullptr, nullptr});
    SetHelpPageHooks({currentNode, pathStack});
    // The front ends this build links, its standard-error output and its
    // ShowMessage.
    InstallDisplayLayer();
    // The table first, so that the messages of the global options have texts.
    NLSFillTable();
    argv = PoolArguments(argc, argv);
    decide_privilege(argv[0]);

    if (FindFlag(&argc, argv, "-W") >= 0)
        NoSplash = 1;
    if (FindFlag(&argc, argv, "-G") >= 0 || FindFlag(&argc, argv, "-h") >= 0)
        IgnorePrinterList = 1;
    take_debug_option(&argc, argv);
    TraceLine("StartMain: build %s\n", GetFrontEnd(FRONT_END_X) ? "vntprt.X" : "vntprt.Char");
    if (FindFlag(&argc, argv, "-nocache") >= 0) {
        SetNoCache();
        std::free(TakeFlagValue(&argc, argv, "-nocache"));
    }
    take_packet_option(&argc, argv);

    SaveArguments(argc, argv);
    NLSOpenCatalog(1);

    // The chosen front end's start answers whether the command runs
    // without the GUI.
    const FrontEndOps* chosen = GetFrontEnd(ChooseInterface(&argc, argv) == 1 ? FRONT_END_X
                                                                              : FRONT_END_CHAR);
    NoGui = chosen && chosen->start ? chosen->start(&argc, argv) : 1;
    RestoreArguments(&argc, argv);

    InitProgram(&argc, argv);
    // A signal recorded while a step waited on the server ends the program
    // between the steps.
    CheckPendingSignal();
    SetUpCommand(&argc, argv);
    CheckPendingSignal();
    SetUpInterface(argc, argv);
    CheckPendingSignal();
    if (!RunningCommand().full_manager)
        ShowFirstPage();
    else
        getPrinterEntries();
    CheckPendingSignal();
    RunMainLoop();
    std::fflush(nullptr);
    std::exit(0);
}

void InitProgram(int* argc, char** argv)
{
    umask(022);
    std::setlocale(LC_ALL, "");
    SetDisplayMode(DISPLAY_STDERR);
    char* base = BaseName(argv[0]);
    argv[0] = ArgumentText(base);
    std::free(base);
    ServerlessMode = 1;
    RaisePrivilegedUser();
    CheckHostListGiven(*argc, argv);
    if (WantsServer(argc, argv)) {
        ConnectToServer(argc, argv);
        ServerlessMode = ServerHost(nullptr, nullptr) == nullptr ? 1 : 0;
    } else if (!RunningCommand().full_manager && FindFlag(argc, argv, "-NS") >= 0) {
        ServerHost(argc, argv);  // takes "-NS" out: no server
    }
    initValidators();
    initNextFunctions();
    InitVersion(argc, argv);
    // A command form checks its arguments before the data loads; the status
    // tables are read when status is first needed.
    CheckCommandForm(argc, argv);
    InitMemory();
    InstallSignalHandlers();
    // A signal that interrupts a wait on the server ends the program there.
    qv_set_interrupt_hook(CheckPendingSignal);
}

void CreatePrinterLists()
{
    create_printer_lists();
    if (RunningCommand().full_manager && loadPrinterList() != 0)
        ProgramExit(-1);
}

void InitMemory()
{
    CreatePrinterLists();
    LoadMainMenuTree();
    SetMemorySetUp(1);
    resetBusy();
}

unsigned char VirtualCommandsRegular()
{
    static int decided = -1;
    if (decided < 0) {
        char target[4096];
        ssize_t n = readlink(runtime_defaults::kVirtualCommandLink, target, sizeof target - 1);
        decided = 0;
        if (n > 0) {
            target[n] = '\0';
            decided = IsFileType(target, "regular") == 0 ? 1 : 0;
        }
    }
    return (unsigned char)decided;
}

namespace {

NodePtr* new_stack(const char* label)
{
    MenuNode* menu = create_menu_node(label, nullptr, "", "", "", 10, nullptr);
    return menu ? create_node_ptr(MENU, menu, "") : nullptr;
}

}  // namespace

void LoadMainMenuTree()
{
    setDeviceDefinitionRoot(nullptr);
    setPendingList(create_node_list(10));
    setPathStack(new_stack("Current"));
    setSavedPath(new_stack("Extra"));
    setSavedPathIndex(-1);

    std::string path = InstalledPath("/etc", runtime_defaults::kMainMenuDatabase);
    NodePtr* tree = read_node_file(path.c_str());
    if (tree == nullptr) {
        // The reader reports a file it cannot open; a file that opens but
        // holds no usable block is reported here.
        if (access(path.c_str(), R_OK) == 0)
            NLSShow(msg::GENBadDdd, MESSAGE_ERROR, "BD", nullptr, path.c_str());
        ProgramExit(-1);
    }
    setTopMenu(tree);

    auto* top = static_cast<MenuNode*>(tree->data);
    NodePtr* found = nullptr;
    for (int i = 0; top != nullptr && i < top->no_of_items; i++)
        if (top->items[i].name != nullptr && std::strcmp(top->items[i].name, "vntprtTopNode") == 0) {
            found = &top->items[i];
            break;
        }
    if (found == nullptr || (found->kind != SCLIST && found->kind != DYNLIST) ||
        found->data == nullptr) {
        std::fputs("Main memory item not found!\n", stdout);
        ProgramExit(-1);
    }
    auto* list = static_cast<ListNode*>(found->data);
    std::free(list->tag);
    list->tag = nullptr;

    PruneTopList(list, VirtualCommandsRegular(), ServerHost(nullptr, nullptr) != nullptr,
                 IsPrivileged());
}

void InitVersion(int* argc, char** argv)
{
    if (GetAboutString()[0] == '\0')
        SetAboutString(NLSFormat(msg::GENAboutStringForQVprint, ClientVersion(),
                                 runtime_defaults::kAboutYears, "    "));
    if (FindFlag(argc, argv, "-Version") < 0)
        return;
    const char* rule = "=================================================\n";
    std::fputs(rule, stdout);
    std::printf("Internal version numbers:\nClient: %s\n", InternalVersion());
    std::fputs(rule, stdout);
    std::fflush(stdout);
    std::free(TakeFlagValue(argc, argv, "-Version"));
}

// The command's row of the command table: its operation and chained mode,
// its set-up, then its first next-function.
void SetUpCommand(int* argc, char** argv)
{
    SetDisplayMode(DISPLAY_STDERR);
    const CommandEntry* command = FindCommand(programIndex());
    if (command == nullptr) {
        // The program-name table gave a mode the command table does not know.
        std::fprintf(stderr, "Internal error: no set-up for command mode %d.\n", programIndex());
        ProgramExit(-1);
    }
    setOperation(command->mode);
    setChainedMode(command->chained ? 1 : 0);
    CommandSetUpOf(command->mode).set_up(argc, argv);
    if (command->first_next != nullptr)
        runNextFunction(command->first_next);
}

void ShowFirstPage()
{
    // The character front end's menu loop draws the first page itself.
    int mode = GetDisplayMode();
    if (mode != DISPLAY_SCREEN && mode != DISPLAY_LINE)
        ShowNode(currentNode());
    if (pathIndex() != 0)
        ShowCancelAction();
}

void FreePrinterLists()
{
    free_printer_lists();
}

void FreeEngineMemory()
{
    setDeviceDefinitionRoot(nullptr);
    setChainedMode(1);
    finishAction();
    while (hasPending())
        popPending();
    free_node_list(pendingList());
    setPendingList(nullptr);
    while (pathIndex() >= 0)
        popNode();
    for (NodePtr* stack : {pathStack(), savedPath()}) {
        if (stack == nullptr)
            continue;
        free_menu_node(static_cast<MenuNode*>(stack->data), 0);
        stack->data = nullptr;
        free_node_ptr(stack, 0);
    }
    setPathStack(nullptr);
    setSavedPath(nullptr);
    freePageStackShells();
    free_tree(topMenu());
    setTopMenu(nullptr);
}

void FreeAllMemory()
{
    SetMemorySetUp(0);
    if (DebugLevel)
        std::fputs("Cleaning up corvane memory!\n", stdout);
    FreePrinterLists();
    if (DebugLevel)
        std::fputs("Done cleaning up corvane memory!\nCleaning up vntprt memory!\n", stdout);
    FreeEngineMemory();
    if (DebugLevel)
        std::fputs("Done cleaning up vntprt memory!\n", stdout);
}
