// The next-functions that start programs: a program of the product chosen
// on a list page (with the server's host), any chosen program, the update
// programs of print servers, and this program again. Under X a program that
// needs a terminal runs in xterm and the program does not wait; without X
// the menu waits for programs that run in its terminal. A program that
// cannot be executed is said so on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/server_link.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/run_program.h"

namespace {

constexpr const char* kTerminal = "/usr/bin/X11/xterm";

bool underX()
{
    return GetDisplayMode() == DISPLAY_X;
}

std::string displayName()
{
    const char* name = GetDisplayName();
    return name ? name : "";
}

// The server's host name, empty when the program works without a server.
std::string serverHostName()
{
    return host_record_name_bytes(DecidedServerHost());
}

std::string programPath(const char* name)
{
    return InstalledPath("/bin", name);
}

std::string currentValue(const char* tag)
{
    const char* value = getNodeValue(currentNode(), tag);
    return value ? value : "";
}

// The value of the chosen item of the list page on top of the page stack.
std::string chosenProgram()
{
    NodePtr* page = currentPathNode();
    if (!page || (page->kind != SCLIST && page->kind != DYNLIST) || !page->data)
        return "";
    auto* list = static_cast<ListNode*>(page->data);
    if (list->current < 0 || list->current >= list->no_of_items)
        return "";
    const char* value = list->items[list->current].value;
    return value ? value : "";
}

std::string formatted(int message, const char* argument)
{
    char* text = NLSFormat(message, argument);
    std::string out = text ? text : "";
    NLSFree(text);
    return out;
}

// Runs argv[0] by its path (or on PATH) with the arguments; failure is
// said on standard output when the program cannot be executed. wait: the
// caller waits for the program; else the program runs on its own.
void spawn(const std::vector<std::string>& args, const std::string& failure, bool wait,
           bool searchPath = false)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    RunOptions options;
    options.detach = !wait;
    options.search_path = searchPath;
    RunResult run = RunProgram(argv.data(), options);
    if (run.end == RunEnd::NotStarted) {
        std::fputs("Could not fork a child process.\n", stderr);
    } else if (run.end == RunEnd::NotExecuted) {
        std::fputs(failure.c_str(), stdout);
        std::fflush(stdout);
    }
}

// The arguments of a program in a terminal window under X: xterm's title and
// display, then the program and its arguments after "-e".
std::vector<std::string> inTerminal(const std::string& program, std::vector<std::string> args)
{
    std::vector<std::string> v = {kTerminal, "-title", program, "-display", displayName(), "-e",
                                  program};
    v.insert(v.end(), args.begin(), args.end());
    return v;
}

// "-S" and the server's host (none without a server: the program then
// chooses its own), and under X "-display" and the display.
void addServerAndDisplay(std::vector<std::string>& args)
{
    std::string server = serverHostName();
    if (!server.empty()) {
        args.push_back("-S");
        args.push_back(server);
    }
    if (underX()) {
        args.push_back("-display");
        args.push_back(displayName());
    }
}

std::string execFailure(const std::string& program)
{
    return program + " was unable to execl.\n";
}

std::string terminalFailure(const std::string& program)
{
    return std::string(kTerminal) + " was unable to execl so as execute " + program + ".\n";
}

}  // namespace

void run_new_prog()
{
    std::string name = chosenProgram();
    if (name.empty() || name.find('/') != std::string::npos)
        return;
    std::string path = programPath(name.c_str());
    std::vector<std::string> args = {path};
    addServerAndDisplay(args);
    spawn(args, formatted(msg::GENNoExec, path.c_str()), !underX());
}

void run_old_prog()
{
    std::string program = chosenProgram();
    if (program.empty())
        return;
    if (underX())
        spawn(inTerminal(program, {}), terminalFailure(program), false);
    else
        spawn({program}, formatted(msg::GENNoExec, program.c_str()), true);
}

void updvntprt()
{
    std::string file = currentValue("updvntprt_filename_tag");
    std::string host = currentValue("network_host");
    std::string path = programPath("updvntprt");
    std::vector<std::string> options = {"-s", "-f", file, "-h", host};
    if (underX()) {
        spawn(inTerminal(path, options), terminalFailure(path), false);
        return;
    }
    std::vector<std::string> args = {path};
    args.insert(args.end(), options.begin(), options.end());
    spawn(args, execFailure(path), false);
}

void updvntprt_multi()
{
    static const struct {
        const char* tag;
        const char* option;
    } values[] = {{"printers_list", "-f"},  {"printers_log", "-o"},  {"printers_small", "-s"},
                  {"printers_large", "-l"}, {"printers_JQe", "-e"},  {"printers_Tolm", "-n"},
                  {"printers_Vexa", "-p"}};
    std::string path = programPath("multiupdvntprt");
    std::vector<std::string> args;
    if (underX())
        args = {kTerminal, "-title", path, "-display", displayName(), "-e"};
    args.push_back(path);
    args.push_back("-i");
    for (const auto& v : values) {
        std::string value = currentValue(v.tag);
        if (!value.empty()) {
            args.push_back(v.option);
            args.push_back(value);
        }
    }
    std::string failure = "Error (-1) executing: " + args[0] + " with the arguments:\n";
    for (size_t i = 0; i < args.size(); ++i)
        failure += "Arg #" + std::to_string(i) + " : " + args[i] + "\n";
    failure += "Gone...\n";
    spawn(args, failure, false, true);
}

void restart()
{
    std::string path = programPath(ProgramName());
    const char* interactive = RunningCommand().interactive;
    std::vector<std::string> args = {path};
    if (!underX())
        args.push_back("-C");
    if (interactive != nullptr)
        args.push_back(interactive);
    addServerAndDisplay(args);
    spawn(args, execFailure(path), !underX());
    ProgramExit(-2);
}
