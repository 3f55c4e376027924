// Recording display layer and ShowMessage, compiled fixture trees and the
// per-test engine state.
#include "tests/unit/engine/engine_support.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "data/compile/ddbc/ddbc_core.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/nodes.h"
#include "model/read_nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/privilege.h"
#include "runtime/program_mode.h"
#include "tests/lib/every_front_end.h"

namespace {
// Records shared by every test; clearRecords empties both, and SetUpEngine calls it.
std::vector<ShownMessage> messages;
std::vector<std::string> calls;

void record(const char* what)
{
    calls.push_back(what);
}
}  // namespace

// Returned by reference so tests can read and edit the records directly.
std::vector<ShownMessage>& shownMessages()
{
    return messages;
}

std::vector<std::string>& displayCalls()
{
    return calls;
}

void clearRecords()
{
    messages.clear();
    calls.clear();
}

// clearRecords leaves these answers alone: a test fills them, and any that are not used carry over
// into the next test.
std::vector<int>& scriptedAnswers()
{
    static std::vector<int> answers;
    return answers;
}

// Passes the variable arguments to NLSvFormat, copies the result and frees the NLS buffer; a null
// result becomes an empty string.
std::string formatted(int n, ...)
{
    va_list ap;
    va_start(ap, n);
    char* text = NLSvFormat(n, ap);
    va_end(ap);
    std::string result = text ? text : "";
    NLSFree(text);
    return result;
}

// Null pointers are stored as empty strings, so tests compare plain strings.
void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    messages.push_back(ShownMessage{text ? text : "", kind, tag ? tag : "", extra ? extra : ""});
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

// ---- the display-mode operations, as the engine reaches them ----------------------
namespace {
// A null node or a node without a name is recorded as "(null)".
void show_node(NodePtr* node)
{
    calls.push_back(std::string("ShowNode:") + (node && node->name ? node->name : "(null)"));
}
// Each call uses the front answer as the node status. When no answers are left, the process exits
// with 10 plus the path index (index -1 gives 9), so a test that runs out shows how deep it was.
void wait_page_input()
{
    record("WaitPageInput");
    std::vector<int>& answers = scriptedAnswers();
    if (answers.empty())
        std::exit(10 + pathIndex());
    SetNodeStatus((unsigned char)answers.front());
    answers.erase(answers.begin());
}
// The event is recorded as its integer value.
void printer_window_event(NodePtr*, PrinterWindowEvent event)
{
    calls.push_back("NotifyPrinterWindows:" + std::to_string(static_cast<int>(event)));
}

// Every operation recorded by its layer name, in every display mode but
// the silent one (which has no front end).
const FrontEndOps recorder = [] {
    // Zero-initialised, so any operation not set here stays null.
    FrontEndOps ops = {};
    ops.show_node = show_node;
    ops.show_accept = [] { record("ShowAcceptAction"); };
    ops.hide_accept = [] { record("HideAcceptAction"); };
    ops.show_cancel = [] { record("ShowCancelAction"); };
    ops.hide_cancel = [] { record("HideCancelAction"); };
    ops.show_done = [] { record("ShowDoneAction"); };
    ops.hide_done = [] { record("HideDoneAction"); };
    ops.show_apply = [] { record("ShowApplyAction"); };
    ops.hide_apply = [] { record("HideApplyAction"); };
    ops.disable_accept = [] { record("DisableAcceptAction"); };
    ops.enable_accept = [] { record("EnableAcceptAction"); };
    ops.enable_add_printer = [] { record("EnableAddPrinterKey"); };
    ops.enable_remove_printer = [] { record("EnableRemovePrinterKey"); };
    ops.enable_refresh_printer = [] { record("EnableRefreshPrinterKey"); };
    ops.wait_page_input = wait_page_input;
    ops.wait_printer_list_input = [] { record("WaitPrinterListInput"); };
    ops.printer_window_event = printer_window_event;
    ops.show_contacting = [] { record("ShowContacting"); };
    ops.close_contacting = [] { record("CloseContacting"); };
    return ops;
}();
const bool recorderSet = (SetEveryFrontEnd(&recorder), true);
}  // namespace

// The bytes are written to a file in a fresh temporary directory and read back from it, and the
// directory is removed afterwards. A compile or directory failure fails the test and returns null.
NodePtr* compileTree(const std::string& source)
{
    std::string bytes, errors;
    bool ok = ddbc::compile(source, "fixture.src", bytes, errors);
    EXPECT_TRUE(ok) << errors;
    if (!ok)
        return nullptr;
    // Read back as the programs read a database: from its file.
    std::string dir = makeTempDir();
    EXPECT_FALSE(dir.empty());
    if (dir.empty())
        return nullptr;
    std::string path = dir + "/fixture.b";
    writeFile(path, bytes);
    NodePtr* top = read_node_file(path.c_str());
    removeTree(dir);
    return top;
}

// The NLS table, validators and next functions are filled once per process, guarded by the static
// flag. The path stack and saved path each start as a placeholder menu at index -1, and an empty
// source leaves no top menu.
void EngineTest::SetUpEngine(const std::string& mainSource)
{
    static bool filled = false;
    if (!filled) {
        NLSFillTable();
        initValidators();
        initNextFunctions();
        filled = true;
    }
    SetDisplayMode(DISPLAY_STDERR);
    setPathStack(create_node_ptr(MENU, create_menu_node("Current", "", "", "", "", 10, nullptr),
                                 ""));
    setPathIndex(-1);
    setSavedPath(create_node_ptr(MENU, create_menu_node("Extra", "", "", "", "", 10, nullptr),
                                 ""));
    setSavedPathIndex(-1);
    setPendingList(create_node_list(10));
    setKeepPendingTop(0);
    setCopiedPathActive(0);
    setChainedMode(0);
    resetBusy();
    setOperation(MODE_CORVANE);
    setTopMenu(mainSource.empty() ? nullptr : compileTree(mainSource));
    setDeviceDefinitionRoot(nullptr);
    ParamListFree();
    clearRecords();
}

// Every node is popped before the stack is freed. The pending list is detached before it is freed,
// so the engine holds no pointer to it afterwards.
void EngineTest::TearDown()
{
    setCopiedPathActive(0);
    while (!pathIsEmpty())
        popNode();
    discardSavedPath();
    NodeList* pending = pendingList();
    setPendingList(nullptr);
    free_node_list(pending);
    free_node_ptr(pathStack(), 0);
    setPathStack(nullptr);
    free_node_ptr(savedPath(), 0);
    setSavedPath(nullptr);
    free_node_file(topMenu());
    setTopMenu(nullptr);
    setDeviceDefinitionRoot(nullptr);
    ParamListFree();
}

// Empty when there is no current node or it has no name.
std::string EngineTest::currentName()
{
    NodePtr* node = currentNode();
    return node && node->name ? node->name : "";
}

// Uses TMPDIR when it is set and non-empty, otherwise /tmp. mkdtemp needs a writable buffer ending
// in XXXXXX, and a failure gives an empty string.
std::string makeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/engine-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    char* made = mkdtemp(buffer.data());
    return made ? made : "";
}

// Write errors are not reported.
void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// FTW_DEPTH visits the contents before their directory, so each remove succeeds; FTW_PHYS removes
// symlinks without following them, and at most 16 descriptors stay open.
void removeTree(const std::string& path)
{
    nftw(path.c_str(),
         [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
}
