// Test driver of the change and list pages of devices and queues: does what
// chvntdev/chvntque and lsvntdev/lsvntque do up to their page, without a
// front end.
//
//   forms_driver list device|queue NAME          prints the information page rows
//   forms_driver change device|queue NAME tag=value...
//                                                sets the values on the change page and
//                                                applies it; status 0 when it was applied
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/actions.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/read_nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"

namespace {
// Counts messages tagged CQC or CDC; a change run exits with status 0 only when exactly one of
// them arrived.
int infoMessages = 0;

// Every message goes to standard error as "[kind tag] text", with a null tag or text printed as
// empty.
void show_message(const char* text, int kind, const char* tag, const char*)
{
    std::fprintf(stderr, "[%d %s] %s\n", kind, tag ? tag : "", text ? text : "");
    if (tag != nullptr && (std::strcmp(tag, "CQC") == 0 || std::strcmp(tag, "CDC") == 0))
        infoMessages++;
}
}  // namespace

int main(int argc, char** argv)
{
    // Any argv[2] other than "device" means queue, and any first word other than "list" means
    // change.
    if (argc < 4)
        return 2;
    std::string what = argv[1];
    bool device = std::strcmp(argv[2], "device") == 0;
    const char* name = argv[3];
    SetMessageSink(show_message);
    NLSFillTable();
    initValidators();
    initNextFunctions();
    SetDisplayMode(DISPLAY_STDERR);
    setTopMenu(read_node_file("/usr/corvane/etc/ldd.b"));
    setPathStack(create_node_ptr(MENU, create_menu_node("Current", "", "", "", "", 10, nullptr), ""));
    setPathIndex(-1);
    setSavedPath(create_node_ptr(MENU, create_menu_node("Extra", "", "", "", "", 10, nullptr), ""));
    setSavedPathIndex(-1);
    setPendingList(create_node_list(10));
    setChainedMode(0);
    // For example, "list device" gives MODE_LSVNTDEV and "change queue" gives MODE_CHVNTQUE.
    int op = what == "list" ? (device ? MODE_LSVNTDEV : MODE_LSVNTQUE)
                            : (device ? MODE_CHVNTDEV : MODE_CHVNTQUE);
    SetProgramModeForTest(op);
    setOperation(op);
    runNextFunction(device ? "get_device_list()" : "get_queue_list()");
    // The name is set on the node the list function left current; a null result ends the run with
    // status 3.
    if (setNodeValue(currentPathNode(), device ? "device_name" : "queue_name", name) == nullptr)
        return 3;
    doNext();  // show_que_dev()
    NodePtr* page = currentPathNode();
    // The page is read as a menu of text rows, so anything else ends with status 4.
    if (page == nullptr || page->kind != MENU)
        return 4;
    auto* menu = static_cast<MenuNode*>(page->data);
    if (what == "list") {
        std::printf("title: %s\n", menu->label);
        for (int i = 0; i < menu->no_of_items; i++) {
            auto* row = static_cast<TextRow*>(menu->items[i].data);
            char* label = NLSResolve(row->label, 0);
            char* value = NLSResolve(row->value, 0);
            std::printf("%s|%s|%s\n", label ? label : "", row->tag ? row->tag : "",
                        value ? value : "");
            // NLSResolve may hand back the row's own string, so only a different pointer is freed.
            if (label != row->label)
                NLSFree(label);
            if (value != row->value)
                NLSFree(value);
        }
        return 0;
    }
    std::printf("page: %s\n", menu->label);
    for (int i = 4; i < argc; i++) {
        std::string pair = argv[i];
        size_t eq = pair.find('=');
        // The tag is split at the first '=', so a value may itself hold '='; a missing '=' or a
        // null setNodeValue result gives status 5.
        if (eq == std::string::npos ||
            setNodeValue(page, pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str()) == nullptr)
            return 5;
    }
    doNext();  // change_dev_or_que()
    // Zero or several CQC/CDC messages give status 1.
    return infoMessages == 1 ? 0 : 1;
}
