// Starting a program from a menu item of the full manager: the table of
// items and programs, and the start without waiting (the child is reaped
// by start_program; the manager learns nothing of its result).
#include "xui/shell/start_tool.h"

#include <cstdio>

#include "engine/server_link.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "xui/printer/menu_actions.h"
#include "xui/shell/app_state.h"
#include "xui/shell/child_process.h"

namespace {

struct Tool {
    int id;
    const char* program;
    bool server;  // takes "-S" and the server's host
    const char* options[2];
};

// id | program | -S host | options
const Tool kTools[] = {
    {10, "chvntprt", true, {"-D", "-p"}},  {11, "chvntprt", true, {"-D", "-a"}},
    {19, "lsvntprt", true, {"-D", "-a"}},  {20, "lsvntprt", true, {"-D", "-p"}},
    {48, "vntprt", true, {}},              {50, "qv_res", true, {}},
    {52, "qv_qs", true, {}},               {55, "qv_action", false, {}},
    {56, "qv_pnp", false, {}},             {67, "qv_nps", true, {}},
};

}  // namespace

std::vector<std::string> tool_arguments(int id, const char* host, const char* display)
{
    for (const Tool& t : kTools) {
        if (t.id != id)
            continue;
        std::vector<std::string> argv = {InstalledPath("/bin", t.program)};
        if (t.server && host != nullptr && *host != '\0')
            argv.insert(argv.end(), {"-S", host});
        for (const char* option : t.options)
            if (option != nullptr)
                argv.push_back(option);
        argv.insert(argv.end(), {"-display", display ? display : ""});
        return argv;
    }
    return {};
}

// Without a server host (the program runs without a server) "-S" is left
// out and the started program decides on its own, as it does when started
// from a shell.
void start_menu_program(int id)
{
    HostRecord* host = DecidedServerHost();
    // The display as start-up named it, else the one the toolkit opened.
    const char* display = GetDisplayName();
    if ((display == nullptr || *display == '\0') && xui_top_level() != nullptr)
        display = DisplayString(XtDisplay(xui_top_level()));
    std::vector<std::string> argv =
        tool_arguments(id, host != nullptr ? host->h_name.bytes() : nullptr, display);
    if (argv.empty())
        return;
    if (start_program(argv) == StartResult::NotExecuted) {
        std::printf("execl failed for program %s.\n", argv[0].c_str());
        std::fflush(stdout);
    }
}
