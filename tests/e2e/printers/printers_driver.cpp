// Test driver of the printer lists against the server stand-in (UDP 9199 on
// loopback), doing what the full manager does before its front end draws:
//
//   printers_driver load SECONDS
//       loads the printer list and every entry as the full manager does,
//       registers every shown printer's panel, pumps the server's events for
//       SECONDS and prints one block per printer: its record, children,
//       status text, supply levels and panel text (hex)
//   printers_driver names
//       loads the printer list and names its printers as the commands do
//       (without their entries) and prints "printers N named M": the rows
//       and how many carry a name other than their address
//   printers_driver select COMMAND ARGS...
//       runs the printer selection of COMMAND ("corvane", "lsvntprt", ...)
//       on ARGS ("-v", "-h", "-G", "-F") as start-up does and prints the
//       shown printers ("shown host:port") and the printers of the list of
//       all printers ("all host:port")
//   printers_driver save NAME HOST:PORT...
//       loads the list and saves the printers given as printer view NAME
//   printers_driver interactive COMMAND ARGS...
//       the "-D" preselection of lsvntprt or chvntprt: prints the pages it
//       went through ("page NAME") and the settings page's label
//   printers_driver run COMMAND [-server|-connect] [-x] PAGE STEP...
//       as COMMAND, with the server 127.0.0.1 (connected to with
//       "-connect") and under X (display ":7") when asked, pushes a copy of the main tree's PAGE and takes the
//       steps on the node on top: "@NAME()" runs a next-function and prints
//       the node on top after it ("after NAME(): ..."), "tag=value" sets a
//       value, "enter:tag=value" types one into a page, "choose=VALUE" and
//       "pick=N" choose a list item; prints
//       "status returned" at the end
// Messages go to standard error as "[kind tag] text".
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/qvapi.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/server_link.h"
#include "engine/validators.h"
#include "model/model_hooks.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/read_nodes.h"
#include "client/server_wait.h"
#include "model/status.h"
#include "program/printer_selection.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"

namespace {
std::vector<std::string> pages;
bool engineReady = false;

// Messages on standard error; a question also goes on top of the pages, as
// the main program's ShowMessage puts it.
void show_message(const char* text, int kind, const char* tag, const char* extra)
{
    std::fprintf(stderr, "[%d %s] %s", kind, tag ? tag : "", text ? text : "");
    std::fflush(stderr);
    if (engineReady && (kind == MESSAGE_CONFIRM || kind == MESSAGE_QUESTION)) {
        NodePtr* node = create_message_node(tag, kind, text, extra);
        if (hasPending())
            pushPending(node);
        else
            pushNode(node);
    }
}

// The pages shown, by name, in every display mode; nothing else is drawn.
void show_node(NodePtr* node)
{
    if (node && node->name)
        pages.push_back(node->name);
}

void install_front_end()
{
    static FrontEndOps ops = {};
    ops.show_node = show_node;
    for (FrontEnd f : {FRONT_END_X, FRONT_END_CHAR, FRONT_END_STDERR})
        SetFrontEnd(f, &ops);
    SetMessageSink(show_message);
}

int modeOf(const char* name)
{
    const char* const* names = GetProgramNames();
    for (int i = 0; i < 13; ++i)
        if (names[i] && std::strcmp(names[i], name) == 0)
            return i;
    return -1;
}

std::string hostPort(const PrinterNode* p)
{
    // A raw port "#9100", none "#none", as the view files write them.
    return std::string(printer_host_bytes(p)) + ":" +
           (p->info ? port_text(port_of(&p->info->address)) : "-");
}

void connect()
{
    OutsideRef version = nullptr;
    if (qv_register_client("127.0.0.1", 0, &version) != 1 || qv_get_tag_definitions() != 1) {
        std::fputs("no server\n", stderr);
        std::exit(2);
    }
}

void printList(const char* what, NodeList* list)
{
    for (int i = 0; list && i <= list->last; ++i)
        std::printf("%s %s\n", what, hostPort(printer_of(list->items[i])).c_str());
}

std::string hex(const char* bytes, int n)
{
    std::string out;
    char b[4];
    for (int i = 0; bytes && i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", (unsigned char)bytes[i]);
        out += b;
    }
    return out;
}

void printRecord(PrinterNode* p)
{
    std::printf("printer %s number=%u model=%u type=%u features=%04x name=%s\n",
                hostPort(p).c_str(), p->number, p->info->model_class, p->info->server_type,
                p->info->features, get_printer_name(p).bytes());
    std::string children;
    for (int i = 0; i <= p->children->last; ++i)
        children += std::string(" ") + p->children->items[i]->name;
    std::printf("  children%s\n", children.c_str());
    std::printf("  status %s\n", status_text(get_status_node(p)).bytes());
    std::printf("  port mode %d\n", get_port_mode(p));
    for (int s = 1; s < SUPPLY_INDEXES && p->number < SUPPLY_PRINTERS; ++s)
        if (SupplyLevels[p->number][s][0][0])
            std::printf("  supply %d %s/%s/%s/%s\n", s, SupplyLevels[p->number][s][0],
                        SupplyLevels[p->number][s][1], SupplyLevels[p->number][s][2],
                        SupplyLevels[p->number][s][3]);
    if (PanelNode* panel = get_panel_node(p))
        std::printf("  panel lock=%d text=%s\n", panel->lock_state,
                    hex(panel->text.bytes(), panel->text.bytes() ? panel->text_length : 0).c_str());
}

int load(long seconds)
{
    SetProgramModeForTest(MODE_CORVANE);
    load_status_tables();
    create_printer_lists();
    connect();
    if (loadPrinterList() != 0)
        return 1;
    NodeList* all = allPrinters();
    for (int i = 0; i <= all->last; ++i)
        append_node_list(shownPrinters(), all->items[i]);
    getPrinterEntries();
    // The panels of printers that have one, as an open panel page would.
    pumpUntil([] { return get_pending_requests() == 0; }, 30);
    for (int i = 0; i <= all->last; ++i) {
        PrinterNode* p = printer_of(all->items[i]);
        if (p->info->features & REG_OPPANEL)
            qv_register_panel(&p->info->address, qvCallback, intptr_t(p->number));
    }
    pumpUntil([] { return false; }, seconds);
    for (int i = 0; i <= all->last; ++i)
        printRecord(printer_of(all->items[i]));
    qv_unregister_client();
    return 0;
}

int names()
{
    SetProgramModeForTest(MODE_LSVNTPRT);
    create_printer_lists();
    connect();
    if (loadPrinterList() != 0)
        return 1;
    name_loaded_printers(true);
    NodeList* all = allPrinters();
    int named = 0;
    for (int i = 0; i <= all->last; ++i) {
        OutsideText host = get_printer_host(printer_of(all->items[i]));
        in_addr a;
        named += !host.empty() && inet_pton(AF_INET, host.bytes().c_str(), &a) != 1;
    }
    std::printf("printers %d named %d\n", all->last + 1, named);
    qv_unregister_client();
    return 0;
}

int select(int argc, char** argv)
{
    int mode = modeOf(argv[0]);
    if (mode < 0)
        return 2;
    SetProgramModeForTest(mode);
    if (FindFlag(&argc, argv, "-G") >= 0 || FindFlag(&argc, argv, "-h") >= 0)
        IgnorePrinterList = 1;
    create_printer_lists();
    connect();
    loadPrinterList();
    getPrinterEntries();
    TakePrinterSelection(&argc, argv);
    // Added printers and the entries of those the server has are in.
    waitForShownPrinters();
    printList("shown", shownPrinters());
    printList("all", allPrinters());
    for (int i = 1; i < argc; ++i)
        std::printf("left %s\n", argv[i]);
    qv_unregister_client();
    return 0;
}

int save(int argc, char** argv)
{
    SetProgramModeForTest(MODE_CORVANE);
    create_printer_lists();
    connect();
    loadPrinterList();
    getPrinterEntries();
    pumpUntil([] { return get_pending_requests() == 0; }, 30);
    std::vector<unsigned> selection(1, 0);
    NodeList* all = allPrinters();
    for (int a = 1; a < argc; ++a)
        for (int i = 0; i <= all->last; ++i) {
            PrinterNode* p = printer_of(all->items[i]);
            if (p->info && view_address(&p->info->address) == std::string(argv[a]))
                selection.push_back(p->number);
        }
    selection[0] = unsigned(selection.size() - 1);
    HostRecord* server = create_host_record("127.0.0.1");
    save_printer_view(selection.data(), argv[0], server);
    free_host_record(server);
    qv_unregister_client();
    return 0;
}

// The engine's tables, page stacks and the installed main tree; the tree,
// or null when it cannot be read.
NodePtr* setUpEngine()
{
    SetModelHooks({pushPending, nullptr, nullptr, nullptr});
    initValidators();
    initNextFunctions();
    setPendingList(create_node_list(10));
    setPathStack(create_node_ptr(MENU, create_menu_node("Current", nullptr, "", "", "", 10, nullptr), ""));
    setPathIndex(-1);
    NodePtr* tree = read_node_file(InstalledPath("/etc", "ldd.b").c_str());
    if (tree)
        setTopMenu(tree);
    return tree;
}

int interactive(int argc, char** argv)
{
    int mode = modeOf(argv[0]);
    if (mode != MODE_LSVNTPRT && mode != MODE_CHVNTPRT)
        return 2;
    SetProgramModeForTest(mode);
    NodePtr* tree = setUpEngine();
    if (!tree)
        return 2;
    create_printer_lists();
    connect();
    runNextFunction(mode == MODE_LSVNTPRT ? "lsvntprt()" : "chvntprt()");
    TakeInteractiveSelection(&argc, argv);
    for (const std::string& p : pages)
        std::printf("page %s\n", p.c_str());
    NodePtr* top = currentNode();
    if (top && top->kind == MENU)
        std::printf("area %s\n", static_cast<MenuNode*>(top->data)->label);
    else if (top && top->name)
        std::printf("current %s\n", top->name);
    qv_unregister_client();
    return 0;
}

HostRecord* serverHost()
{
    static HostRecord* host = create_host_record("127.0.0.1");
    return host;
}

int withServer()
{
    return 0;
}

// The node on top, one line per item.
void dump(const char* after)
{
    NodePtr* n = currentNode();
    std::printf("after %s:", after);
    if (!n) {
        std::printf(" nothing\n");
        return;
    }
    switch (n->kind) {
    case MENU: {
        auto* m = static_cast<MenuNode*>(n->data);
        std::printf(" menu %s label=%s tag=%s\n", n->name, m->label ? m->label : "",
                    m->tag ? m->tag : "");
        for (int i = 0; i < m->no_of_items; ++i) {
            NodePtr& it = m->items[i];
            const char* tag = "";
            const char* value = nullptr;
            switch (it.kind) {
            case STRING: tag = static_cast<StringNode*>(it.data)->tag;
                value = static_cast<StringNode*>(it.data)->current; break;
            case NUMBER: tag = static_cast<NumberNode*>(it.data)->tag;
                value = static_cast<NumberNode*>(it.data)->value_text; break;
            case SCLIST: tag = static_cast<ListNode*>(it.data)->tag; break;
            case TEXT_ROW: tag = static_cast<TextRow*>(it.data)->label;
                value = static_cast<TextRow*>(it.data)->value; break;
            default: break;
            }
            std::printf("  item %d %s %s\n", it.kind, tag ? tag : "", value ? value : "");
        }
        break;
    }
    case SCLIST: {
        auto* l = static_cast<ListNode*>(n->data);
        std::printf(" list %s label=%s\n", n->name, l->label ? l->label : "");
        for (int i = 0; i < l->no_of_items; ++i)
            std::printf("  item %s|%s|%s\n", l->items[i].label ? l->items[i].label : "",
                        l->items[i].description ? l->items[i].description : "",
                        l->items[i].value ? l->items[i].value : "");
        break;
    }
    case TEXT_ROW:
        std::printf(" row %s %s\n", n->name, static_cast<TextRow*>(n->data)->label);
        break;
    case MESSAGE:
        std::printf(" message %s", static_cast<MessageNode*>(n->data)->text);
        break;
    default:
        std::printf(" node %s\n", n->name ? n->name : "");
        break;
    }
}

int runFunction(int argc, char** argv)
{
    int mode = modeOf(argv[0]);
    if (mode < 0)
        return 2;
    SetProgramModeForTest(mode);
    int at = 1;
    bool server = false;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (std::strcmp(argv[at], "-server") == 0)
            SetServerLinkHooks({serverHost, withServer});
        if (std::strcmp(argv[at], "-connect") == 0) {
            SetServerLinkHooks({serverHost, withServer});
            server = true;
        }
        if (std::strcmp(argv[at], "-x") == 0) {
            SetDisplayMode(DISPLAY_X);
            SetDisplayName(":7");
        }
    }
    if (at >= argc)
        return 2;
    NodePtr* tree = setUpEngine();
    if (!tree)
        return 2;
    create_printer_lists();
    if (server)
        connect();
    NodePtr* page = findChildCopy(tree, argv[at]);
    if (!page)
        return 3;
    pushNode(page);
    engineReady = true;
    for (int i = at + 1; i < argc; ++i) {
        std::string word = argv[i];
        NodePtr* top = currentNode();
        if (word[0] == '@') {
            std::fflush(stdout);
            runNextFunction(word.c_str() + 1);
            dump(word.c_str() + 1);
            continue;
        }
        size_t eq = word.find('=');
        std::string tag = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (tag.compare(0, 6, "enter:") == 0 && top && top->kind == MENU) {
            // Typed into the page, as a front end stores an entered value.
            auto* m = static_cast<MenuNode*>(top->data);
            for (int k = 0; k < m->no_of_items; ++k) {
                NodePtr& it = m->items[k];
                const char* t = it.kind == STRING   ? static_cast<StringNode*>(it.data)->tag
                                : it.kind == NUMBER ? static_cast<NumberNode*>(it.data)->tag
                                                    : nullptr;
                if (t && tag.substr(6) == t)
                    checkEnteredValue(&it, it.kind, value.c_str());
            }
            continue;
        }
        if ((tag == "choose" || tag == "pick") && top && top->kind == SCLIST) {
            auto* list = static_cast<ListNode*>(top->data);
            for (int k = 0; k < list->no_of_items; ++k)
                if ((tag == "pick" && std::to_string(k) == value) ||
                    (tag == "choose" && list->items[k].value && value == list->items[k].value))
                    list->current = k;
        } else if (!setNodeValue(top, tag.c_str(), value.c_str())) {
            std::printf("refused %s\n", word.c_str());
        }
    }
    std::printf("status returned\n");
    if (server)
        qv_unregister_client();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    install_front_end();
    NLSFillTable();
    FillProgramNames();
    SetDisplayMode(DISPLAY_STDERR);
    if (argc == 2 && std::string(argv[1]) == "names")
        return names();
    if (argc < 3)
        return 2;
    std::string what = argv[1];
    if (what == "load")
        return load(std::strtol(argv[2], nullptr, 10));
    if (what == "select")
        return select(argc - 2, argv + 2);
    if (what == "save")
        return save(argc - 2, argv + 2);
    if (what == "interactive")
        return interactive(argc - 2, argv + 2);
    if (what == "run")
        return runFunction(argc - 2, argv + 2);
    return 2;
}
