// The X start-up: program name and mode, then the command gate that decides
// whether a command runs from its arguments without the graphical interface;
// only otherwise the toolkit starts with the class "Corvane" and the
// resource database is built. No window opens here.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <Xm/Xm.h>

#include "runtime/arguments.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/file_utils.h"
#include "runtime/options.h"
#include "runtime/program_mode.h"
#include "xui/front_end.h"
#include "xui/printer/menu_registry.h"
#include "xui/shell/app_state.h"
#include "xui/shell/child_process.h"
#include "xui/shell/locale_fonts.h"
#include "xui/shell/locale_texts.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resources.h"

namespace {

bool has(int* argc, char** argv, const char* flag)
{
    return FindFlag(argc, argv, flag) >= 0;
}

// Whether the flags of a gate rule are present as the rule asks.
bool matches(int* argc, char** argv, const XGateRule& rule)
{
    if (rule.match == GATE_ANY_WITHOUT_DISPLAY && has(argc, argv, "-display"))
        return false;
    bool all = true;
    bool any = false;
    int count = 0;
    for (; count < GATE_FLAGS && rule.flags[count] != nullptr; count++) {
        bool present = has(argc, argv, rule.flags[count]);
        all = all && present;
        any = any || present;
    }
    if (count == 0)
        return true;
    return rule.match == GATE_ALL ? all : any;
}

[[noreturn]] void missing_c()
{
    std::fflush(stdout);
    std::fputs("ERROR:  Flag -c not present. \n", stderr);
    std::exit(1);
}

}  // namespace

int x_command_gate(int* argc, char** argv)
{
    // The command's rules in the command table; the last always matches.
    for (const XGateRule* rule = RunningCommand().x_gate; rule != nullptr; rule++) {
        if (!matches(argc, argv, *rule))
            continue;
        if (rule->answer == GATE_MISSING_C)
            missing_c();
        return rule->answer;
    }
    return GATE_INTERFACE;
}

int start_x_toolkit(int* argc, char** argv)
{
    // The toolkit takes "-d" as short for "-display": every "-d" is lent to
    // it as "-dev" (also when "-display" is given: the device name after
    // "-d" would otherwise replace the display) and given back afterwards.
    std::vector<int> lent;
    for (int i = 1; i < *argc; i++)
        if (argv[i] != nullptr && std::strcmp(argv[i], "-d") == 0) {
            argv[i] = ArgumentText("-dev");
            lent.push_back(i);
        }
    SetDisplayMode(DISPLAY_X);
    SetXRequested(1);
    clearMenuWidgetTable();
    clear_action_buttons();

    bool full = RunningCommand().full_manager;
    const char* title = full ? "Corvane" : "Vntprt";
    if (!full)
        xui_set_non_main_program(1);

    Arg args[2];
    XtSetArg(args[0], XmNtitle, title);
    XtSetArg(args[1], XmNiconName, title);
    // The toolkit counts what it takes out in its own copy of the count.
    int count = *argc;
    XtAppContext app = nullptr;
    Widget top = XtAppInitialize(&app, "Corvane", nullptr, 0, &count, argv, nullptr, args, 2);
    xui_set_application(app, top);
    quiet_missing_charsets(app);
    set_close_on_exec(ConnectionNumber(XtDisplay(top)));
    build_resource_database(top, "Corvane");
    give_font_sets_as_needed(XtDisplay(top));

    // The toolkit moved what it kept down; the lent flags are still "-dev".
    for (int i = 1; i < count; i++)
        if (std::strcmp(argv[i], "-dev") == 0 && !lent.empty()) {
            argv[i] = ArgumentText("-d");
            lent.pop_back();
        }
    return 0;
}

int init_x_application(int* argc, char** argv)
{
    FillProgramNames();
    char* base = BaseName(argv[0]);
    argv[0] = ArgumentText(base);
    std::free(base);
    findProgramIndex(&argv[0]);
    if (x_command_gate(argc, argv) == 1)
        return 1;
    return start_x_toolkit(argc, argv);
}
