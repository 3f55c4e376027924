// Checks of the product's definition databases as the programs load them:
// every block of a source loads, every "()" name is a next-function or a
// validator of the program, every page a next name leads to exists where the
// navigation engine looks for it, the forms of each command end in their
// action, the text fields admit only their character sets, and the catalog
// references, help topics, banner pages and printer descriptions they name
// are installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/next_functions.h"
#include "engine/validators.h"
#include "model/nodes.h"
#include "model/read_nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"

namespace {

// The engine's tables link the engine: its messages go nowhere (no front
// end is registered, so no page is drawn).
void quiet(const char*, int, const char*, const char*) {}
// The comma expression registers the silent sink while namespace statics are initialized, so it is
// in place before any test runs. The bool only gives the call a place at namespace scope.
const bool quietSet = (SetMessageSink(quiet), true);

// The names of the program's next-function and validator tables.
const std::set<std::string> kNextFunctions = {
    "mkvirdev()", "chvirdev()", "lsvirdev()", "rmvirdev()", "mkvntprt()", "chvirprt()",
    "lsvirprt()", "rmvntprt()", "get_transports()", "get_printer()", "get_print_list()",
    "get_queue_list()", "get_device_list()", "install_device()", "install_queue()",
    "process_ip()", "popErrorNodeStack()", "remove_que_dev_quest()", "remove_que_dev()",
    "show_que_dev()", "change_dev_or_que()", "mkbootp()", "add_bootp_entry()", "lpc_status()",
    "run_old_prog()", "chvntprt()", "lsvntprt()", "make_printer_list()", "make_adapter_list()",
    "printer_area_0()", "adapter_area_0()", "build_information_araea()", "set_menu()",
    "updvntprt()", "add_printer()", "mkvntprt_add()", "reset_current_adapter()", "restart()",
    "run_new_prog()", "remove_errors()", "updvntprt_multi()", "add_network_printer()",
    "remove_or_refresh()", "updvntprts_start()",
};
// The names are matched exactly, including the trailing "()". FunctionNamesAreInTheProgramsTables
// requires each non-empty validation name in the databases to be one of them.
// TheEngineTablesHoldTheNames requires each one to resolve to its own function.
const std::set<std::string> kValidators = {
    "valid_queue_name()", "valid_device_name()", "valid_alias_list()",
    "valid_printer_host()", "valid_char_path()", "valid_reg_file()", "valid_reg_path()",
    "valid_admin()", "valid_banner_file()", "valid_not_null()", "valid_ip()",
    "valid_hardware_addr()", "valid_flash_file()", "valid_JQs_flash_file()",
    "valid_JQl_flash_file()", "valid_JQe_flash_file()", "valid_null_printer_host()",
    "valid_Tolm_flash_file()", "valid_VEXA_flash_file()", "valid_Q61XX_flash_file()",
    "valid_Q64XX_flash_file()", "valid_Wend_flash_file()",
};

// Each name serves as the database name, the base name of its source "/ddb/pdd/<name>.src" and
// binary "/pdd/<name>.b", and the prefix "<name>.b=" of a line in desc.file.
const std::vector<std::string> kPrinterDefinitions = {"hlaser", "hdotmx", "hplotter"};

// Reads the whole file as bytes. When the file cannot be opened, nothing is copied and the result
// is the empty string, which is why callers test for emptiness to detect a missing help file or
// banner.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Maps an absent (null) text field of a node to "", so absent and empty fields compare the same
// way.
std::string str(const char* text)
{
    return text ? text : "";
}

// A name counts as a function only if something precedes the "()". For example, "mkvirdev()"
// qualifies, but "()" alone (size 2) and "mkvirdev" do not.
bool isFunction(const std::string& name)
{
    return name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0;
}

// One loaded definition database. Copies share the same top pointer; the tree is freed once, in
// TearDownTestSuite.
struct Database {
    std::string name;    // "ldd", "redhat5", a printer definition
    std::string source;  // path of the source
    // A null top is kept when loading fails; menu() and find() then act as if the database were
    // empty.
    NodePtr* top = nullptr;

    // Treats the top node's data as the top menu; EveryBlockOfEverySourceLoads checks that this
    // node is "The Top Menu".
    MenuNode* menu() const { return top ? static_cast<MenuNode*>(top->data) : nullptr; }
    // Scans the top menu's items in order and returns the first with the given name, so a later
    // duplicate is never returned. Returns null when the name is absent or top is null.
    const NodePtr* find(const std::string& node) const
    {
        MenuNode* m = menu();
        for (int i = 0; m && i < m->no_of_items; ++i)
            if (str(m->items[i].name) == node)
                return &m->items[i];
        return nullptr;
    }
    template <class T>
    T* record(const std::string& node, int kind) const
    {
        // Returns the node's data only when both the name and the kind match, so a node of another
        // kind reads as absent.
        const NodePtr* n = find(node);
        return n && n->kind == kind ? static_cast<T*>(n->data) : nullptr;
    }
};

// The databases are loaded once for the whole suite into static storage shared by every test; the
// tests only read them.
class DataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Fills the message catalog table before the databases load; CatalogReferencesNameMessages
        // reads it through NLSFallbackText and NLSReferenceNumber.
        NLSFillTable();
        // Load order is ldd, redhat5, then the printer definitions. forEachNode visits in this
        // order, and db() and FormWalk::named() search this vector.
        add("ldd", "/ddb/ldd.src", "/ldd.b");
        add("redhat5", "/ddb/redhat5.src", "/ddd/redhat5.b");
        for (const std::string& p : kPrinterDefinitions)
            add(p, "/ddb/pdd/" + p + ".src", "/pdd/" + p + ".b");
    }
    static void TearDownTestSuite()
    {
        // Frees every tree that loaded, then empties the vector so no stale pointers stay in the
        // static list.
        for (Database& db : databases())
            if (db.top)
                free_node_file(db.top);
        databases().clear();
    }
    static void add(const std::string& name, const std::string& source, const std::string& binary)
    {
        Database db;
        db.name = name;
        // DATA_SOURCE_DIR and DDB_BINARY_DIR are macros supplied by the build. The source path is
        // used only for counting blocks; the binary is what the tree is read from.
        db.source = DATA_SOURCE_DIR + source;
        db.top = read_node_file((DDB_BINARY_DIR + binary).c_str());
        // The entry is kept even when the read gave null, so EveryBlockOfEverySourceLoads reports
        // the failure instead of setup silently skipping the database.
        databases().push_back(db);
    }
    static std::vector<Database>& databases()
    {
        // A function-local static, built on first use, so the suite's setup can add to it without
        // any separate definition.
        static std::vector<Database> all;
        return all;
    }
    // Returns the first database with the name. An unknown name yields a shared empty Database
    // whose find() always returns null, so a misspelled name makes checks fail rather than crash.
    static const Database& db(const std::string& name)
    {
        for (const Database& d : databases())
            if (d.name == name)
                return d;
        static Database none;
        return none;
    }
    // Every node of every database with the database it belongs to.
    static void forEachNode(const std::function<void(const Database&, const NodePtr&)>& visit)
    {
        // A database whose top is null has no menu and contributes no nodes.
        for (const Database& d : databases())
            for (int i = 0; d.menu() && i < d.menu()->no_of_items; ++i)
                visit(d, d.menu()->items[i]);
    }
};

// The node a next name shows: the device-definition root (a database loaded
// by a next-function) is searched before the main menu tree.
const NodePtr* lookup(const Database* root, const Database& main, const std::string& name)
{
    // With a null root only the main tree is searched. Otherwise a page of the same name in the
    // root database wins over the main one.
    if (root)
        if (const NodePtr* n = root->find(name))
            return n;
    return main.find(name);
}

// charAllowed of the data model: the class flags (1 digits, 2 letters,
// 4 white space, 8 punctuation, 16 control) and the include set admit, the
// exclude set refuses.
bool charAllowed(unsigned char c, int flags, const std::string& include,
                 const std::string& exclude)
{
    // The exclude set is tested first, so it overrides both the include set and the classes. For
    // example, '/' in both include and exclude is refused.
    if (exclude.find(char(c)) != std::string::npos)
        return false;
    if (include.find(char(c)) != std::string::npos)
        return true;
    // The class tests use <cctype> in the current locale. For example, flags 9 (1|8) admits '7'
    // and ',' but not 'a'.
    return ((flags & 1) && isdigit(c)) || ((flags & 2) && isalpha(c)) ||
           ((flags & 4) && isspace(c)) || ((flags & 8) && ispunct(c)) ||
           ((flags & 16) && iscntrl(c));
}

TEST_F(DataTest, EveryBlockOfEverySourceLoads)
{
    for (const Database& d : databases()) {
        SCOPED_TRACE(d.name);
        // An ASSERT here ends the whole test at the first database that did not load, so menu()
        // below is never null; later databases then go unchecked.
        ASSERT_NE(d.top, nullptr);
        EXPECT_STREQ(d.top->name, "The Top Menu");
        // The reader drops a block it cannot use; the count shows any loss.
        std::istringstream source(readFile(d.source));
        std::string line;
        int blocks = 0;
        // A source line counts as a block when its first word is one of these keywords and a
        // second word (the block's name) follows. For example, "string device_name" counts;
        // "string" alone does not.
        std::set<std::string> kinds = {"string", "list", "number", "menu", "ddd", "pdd"};
        while (std::getline(source, line)) {
            std::istringstream words(line);
            std::string first, second;
            words >> first >> second;
            if (kinds.count(first) && !second.empty())
                ++blocks;
        }
        EXPECT_GT(blocks, 0);
        // Each block of the source must appear as exactly one item of the loaded top menu.
        EXPECT_EQ(d.menu()->no_of_items, blocks);
    }
}

// Every node that a next-function or start-up takes from a database by name.
TEST_F(DataTest, NodesTheProgramLooksUpExist)
{
    struct Case {
        const char* database;
        const char* node;
        int kind;
    };
    // Each case names a database, a node and the kind the program expects that node to have.
    std::vector<Case> cases = {
        {"ldd", "vntprtTopNode", SCLIST},   {"ldd", "device_name", STRING},
        {"ldd", "mkvntprtTopNode", MENU},   {"ldd", "mkbootp()", MENU},
        {"ldd", "adpt_or_pri_tag", SCLIST}, {"ldd", "updvntprtTopNode", SCLIST},
        {"redhat5", "transport_type", SCLIST}, {"redhat5", "veltor_ports", SCLIST},
        {"redhat5", "network_options", MENU},  {"redhat5", "network_options_ejn", MENU},
        {"redhat5", "add_printer_menu", MENU},
    };
    // The c_str() pointers stay valid because kPrinterDefinitions lives for the whole program.
    for (const std::string& p : kPrinterDefinitions)
        cases.push_back({p.c_str(), "ds_list", SCLIST});
    for (const Case& c : cases) {
        const NodePtr* n = db(c.database).find(c.node);
        // Stops the test at the first missing node, because n is dereferenced next.
        ASSERT_NE(n, nullptr) << c.database << ": " << c.node;
        EXPECT_EQ(n->kind, c.kind) << c.database << ": " << c.node;
    }
}

TEST_F(DataTest, ChoicesTheCommandsSelectByValue)
{
    // Values that the option tables store and start-up or the next-functions
    // select in a list.
    struct Case {
        const char* database;
        const char* list;
        std::vector<std::string> values;
    };
    std::vector<Case> cases = {
        {"redhat5", "transport_type", {"serial", "parallel", "network", "network_ejn"}},
        {"ldd", "adpt_or_pri_tag", {"printer", "adapter"}},
        {"redhat5", "veltor_ports", {"1", "2", "9"}},
        {"redhat5", "port_number", {"1", "2", "9"}},
    };
    for (const Case& c : cases) {
        // A list that exists under another kind also gives null here.
        ListNode* list = db(c.database).record<ListNode>(c.list, SCLIST);
        ASSERT_NE(list, nullptr) << c.list;
        std::vector<std::string> values;
        for (int i = 0; i < list->no_of_items; ++i)
            values.push_back(str(list->items[i].value));
        // Vector equality checks both the order and the count, since the program selects these
        // entries by position as well as by value.
        EXPECT_EQ(values, c.values) << c.list;
    }
    // Without a server host in server operation the last two transports are
    // dropped: they must be the network ones.
    ListNode* transports = db("redhat5").record<ListNode>("transport_type", SCLIST);
    ASSERT_NE(transports, nullptr);
    // The check is a prefix test on the third entry: rfind at position 0 returns 0 only when the
    // value starts with "network".
    EXPECT_EQ(str(transports->items[2].value).rfind("network", 0), 0u);
}

TEST_F(DataTest, FunctionNamesAreInTheProgramsTables)
{
    // A menu gives its single next name, a list gives one per item, and a string or number field
    // gives one next name and one validator. Other kinds give nothing.
    forEachNode([](const Database& d, const NodePtr& n) {
        std::vector<std::string> nexts, validators;
        if (n.kind == MENU) {
            nexts.push_back(str(static_cast<MenuNode*>(n.data)->next));
        } else if (n.kind == SCLIST) {
            ListNode* l = static_cast<ListNode*>(n.data);
            for (int i = 0; i < l->no_of_items; ++i)
                nexts.push_back(str(l->items[i].next_ptr));
        } else if (n.kind == STRING) {
            nexts.push_back(str(static_cast<StringNode*>(n.data)->next));
            validators.push_back(str(static_cast<StringNode*>(n.data)->validation));
        } else if (n.kind == NUMBER) {
            nexts.push_back(str(static_cast<NumberNode*>(n.data)->next));
            validators.push_back(str(static_cast<NumberNode*>(n.data)->validation));
        }
        // Only names ending in "()" are checked here; plain names are page names, checked in
        // NodeNamesOfNextNamesExist.
        for (const std::string& next : nexts)
            if (isFunction(next)) {
                EXPECT_TRUE(kNextFunctions.count(next)) << d.name << ": " << n.name << " " << next;
            }
        for (const std::string& v : validators)
            if (!v.empty()) {
                EXPECT_TRUE(kValidators.count(v)) << d.name << ": " << n.name << " " << v;
            }
    });
}

// Every name the databases may give is one the engine's tables resolve, each
// to a function of its own.
TEST_F(DataTest, TheEngineTablesHoldTheNames)
{
    initValidators();
    initNextFunctions();
    // Keyed by function pointer: emplace fails when two names resolve to the same function, and
    // the message then shows both names.
    std::map<NextFunction, std::string> functions;
    for (const std::string& name : kNextFunctions) {
        NextFunction f = findNextFunction(name.c_str());
        EXPECT_NE(f, nullptr) << name;
        if (f != nullptr)
            EXPECT_TRUE(functions.emplace(f, name).second) << name << " and " << functions[f];
    }
    std::map<Validator, std::string> validators;
    for (const std::string& name : kValidators) {
        Validator v = findValidator(name.c_str());
        EXPECT_NE(v, nullptr) << name;
        if (v != nullptr)
            EXPECT_TRUE(validators.emplace(v, name).second) << name << " and " << validators[v];
    }
    // Only whole names resolve.
    for (const char* name : {"mkvirdev", "mkvirdev() ", "valid_ip", "no_such()"}) {
        EXPECT_EQ(findNextFunction(name), nullptr) << name;
        EXPECT_EQ(findValidator(name), nullptr) << name;
    }
}

TEST_F(DataTest, NodeNamesOfNextNamesExist)
{
    // Gathers next names exactly as FunctionNamesAreInTheProgramsTables does.
    forEachNode([](const Database& d, const NodePtr& n) {
        std::vector<std::string> nexts;
        if (n.kind == MENU)
            nexts.push_back(str(static_cast<MenuNode*>(n.data)->next));
        else if (n.kind == SCLIST)
            for (int i = 0; i < static_cast<ListNode*>(n.data)->no_of_items; ++i)
                nexts.push_back(str(static_cast<ListNode*>(n.data)->items[i].next_ptr));
        else if (n.kind == STRING)
            nexts.push_back(str(static_cast<StringNode*>(n.data)->next));
        else if (n.kind == NUMBER)
            nexts.push_back(str(static_cast<NumberNode*>(n.data)->next));
        // Nodes of ldd resolve against the main tree only. Nodes of redhat5 or a printer
        // definition search their own database first, as lookup() does at run time.
        const Database* root = d.name == "ldd" ? nullptr : &d;
        for (const std::string& next : nexts) {
            // Empty names and function names are not pages, so they are skipped.
            if (next.empty() || isFunction(next))
                continue;
            EXPECT_NE(lookup(root, db("ldd"), next), nullptr)
                << d.name << ": " << n.name << " -> " << next;
            // A page of the main menu tree is found after the database
            // loaded last: none may carry the same name.
            if (d.name == "ldd") {
                // For example, an ldd next "queue_name" would fail here if redhat5 also had a node
                // named "queue_name".
                for (const Database& other : databases())
                    EXPECT_TRUE(&other == &d || !other.find(next))
                        << next << " is shadowed by " << other.name;
            }
        }
    });
}

// Walks every path of a command's forms, with the pages that next-functions
// show, and collects the actions the paths end in.
class FormWalk {
public:
    // Holds references only; the database vector and the main database must outlive the walk.
    FormWalk(const std::vector<Database>& all, const Database& main) : all_(all), main_(main) {}

    // Dispatches one next name: an empty name is recorded as an error naming the page it came
    // from, a name with "()" goes to function(), and anything else goes to page(). These three
    // call each other recursively, and page()'s visited set stops the recursion.
    void from(const Database* root, const std::string& next, const std::string& origin = "")
    {
        if (next.empty())
            errors.push_back("a page without a next name: " + origin);
        else if (isFunction(next))
            function(root, next);
        else
            page(root, next);
    }

    // actions holds next-functions that show no further page; tags holds the names of the fields
    // met on the pages walked.
    std::set<std::string> actions, tags;
    std::vector<std::string> errors;

private:
    // A page pushed by name (a node name may end in "()" too).
    void page(const Database* root, const std::string& next)
    {
        // The key pairs root and page, for example "redhat5/transport_type", or "/device_name" for
        // the main tree. Each key is walked once, which breaks cycles; the same page under another
        // root is walked again.
        std::string key = (root ? root->name : "") + "/" + next;
        if (!visited_.insert(key).second)
            return;
        const NodePtr* n = lookup(root, main_, next);
        if (!n) {
            errors.push_back("no node " + key);
            return;
        }
        // Tags are gathered before the page's next name is followed.
        collectTags(*n);
        // A menu is followed only through its own next name; its items are fields, taken as tags
        // above.
        if (n->kind == MENU) {
            from(root, str(static_cast<MenuNode*>(n->data)->next), key);
        } else if (n->kind == SCLIST) {
            ListNode* l = static_cast<ListNode*>(n->data);
            // Blank separator rows of the top list cannot be chosen.
            for (int i = 0; i < l->no_of_items; ++i)
                if (str(l->items[i].label) != "remove_this_entry")
                    from(root, str(l->items[i].next_ptr), key);
        } else if (n->kind == STRING) {
            from(root, str(static_cast<StringNode*>(n->data)->next), key);
        } else if (n->kind == NUMBER) {
            from(root, str(static_cast<NumberNode*>(n->data)->next), key);
        } else {
            // Any other kind, such as a printer data-stream node, cannot be shown as a page.
            errors.push_back("page of kind " + std::to_string(n->kind) + ": " + key);
        }
    }
    // Returns null for an unknown name; page() then searches only the main tree.
    const Database* named(const std::string& name)
    {
        for (const Database& d : all_)
            if (d.name == name)
                return &d;
        return nullptr;
    }
    // What each next-function shows next (the pages it pushes or the list
    // it builds); any other next-function is an action that ends the walk.
    void function(const Database* root, const std::string& name)
    {
        // The transport list always comes from redhat5, whatever root is current.
        if (name == "get_transports()") {
            page(named("redhat5"), "transport_type");
        } else if (name == "process_ip()") {
            page(root, "veltor_ports");
            page(root, "network_options");
            page(root, "network_options_ejn");
        } else if (name == "add_printer()") {
            page(root, "network_options");
            page(root, "network_options_ejn");
        } else if (name == "get_device_list()") {
            tags.insert("device_name");
            function(root, "get_print_list()");
        } else if (name == "get_print_list()") {
            // Each printer definition's ds_list is walked with that definition as the root, so its
            // option pages resolve inside it.
            tags.insert("pdd");
            for (const std::string& p : kPrinterDefinitions)
                page(named(p), "ds_list");
        } else if (name == "mkvntprt()" || name == "mkvntprt_add()") {
            // These pages come from the main tree; the current root is dropped.
            page(nullptr, "mkvntprtTopNode");
        } else if (name == "mkvirdev()") {
            page(nullptr, "device_name");
        } else if (name == "mkbootp()") {
            // "mkbootp()" is also the name of a main-tree menu (NodesTheProgramLooksUpExist checks
            // it as MENU), and page() looks names up without testing for "()".
            page(nullptr, "mkbootp()");
        } else if (name == "updvntprts_start()") {
            page(nullptr, "updvntprtTopNode");
        } else {
            // Every next-function not listed above ends its path and is recorded as an action.
            actions.insert(name);
        }
    }
    void collectTags(const NodePtr& n)
    {
        // A menu contributes its items' names, recursing into nested menus, but not its own name.
        // A list, string or number field contributes its own name.
        if (n.kind == MENU) {
            MenuNode* m = static_cast<MenuNode*>(n.data);
            for (int i = 0; i < m->no_of_items; ++i)
                collectTags(m->items[i]);
        } else if (n.kind == SCLIST || n.kind == STRING || n.kind == NUMBER) {
            tags.insert(str(n.name));
        }
    }

    const std::vector<Database>& all_;
    const Database& main_;
    // Persists for the walk's whole life, so repeated from() calls on one walk share it.
    std::set<std::string> visited_;
};

TEST_F(DataTest, EveryFormPathEndsInItsAction)
{
    struct Case {
        const char* root;  // the database loaded when the walk starts, or ""
        const char* start;
        std::set<std::string> actions;
        std::set<std::string> tags;  // tags the option tables fill
    };
    const std::vector<Case> cases = {
        {"", "mkvirdev()", {"install_device()"},
         {"device_name", "transport_type", "serial_device", "other_serial_device",
          "parallel_device", "other_parallel_device", "network_host", "veltor_ports",
          "read_net_host_comm", "write_net_host_comm"}},
        {"", "mkvntprt()", {"install_queue()"},
         {"queue_name", "aliases_list", "printer_desc", "device_name", "pdd", "ds_list"}},
        {"", "mkbootp()", {"add_bootp_entry()"},
         {"network_host", "bootp_hwaddr", "bootp_gateway", "bootp_subnet", "bootp_nettype"}},
        {"", "updvntprts_start()", {"updvntprt()", "updvntprt_multi()"},
         {"updvntprt_filename_tag", "network_host", "printers_list", "printers_log",
          "printers_small", "printers_large", "printers_JQe", "printers_Tolm", "printers_Vexa"}},
        {"", "lsvntprt()", {"make_printer_list()", "make_adapter_list()"}, {"adpt_or_pri_tag"}},
        {"redhat5", "add_printer_menu", {"add_network_printer()"},
         {"network_host", "port_number", "read_net_host_comm", "write_net_host_comm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // A fresh walk per case, so visited pages, actions and errors do not carry over between
        // cases.
        FormWalk walk(databases(), db("ldd"));
        // An empty root string means the walk starts in the main tree with no root.
        const Database* root = *c.root ? &db(c.root) : nullptr;
        // Walking from "lsvntprt()" would only record it as an action, since function() has no
        // case for it. The walk starts at the list whose choices lead to the listing actions
        // instead.
        if (std::string(c.start) == "lsvntprt()")
            walk.from(nullptr, "adpt_or_pri_tag");
        else
            walk.from(root, c.start);
        // gtest evaluates the streamed message only on failure, so front() is called only when
        // errors is non-empty.
        EXPECT_TRUE(walk.errors.empty()) << walk.errors.front();
        // Exact set equality: an extra action reached on any path fails, as does a missing one.
        EXPECT_EQ(walk.actions, c.actions);
        // The expected tags need only be a subset of those collected.
        for (const std::string& tag : c.tags)
            EXPECT_TRUE(walk.tags.count(tag)) << tag;
    }
    // Every choice of the top list leads to something that exists.
    FormWalk top(databases(), db("ldd"));
    // One walk over the whole top list: it checks that every path resolves and that the two
    // install actions are among those reached.
    top.from(nullptr, "vntprtTopNode");
    EXPECT_TRUE(top.errors.empty()) << top.errors.front();
    EXPECT_TRUE(top.actions.count("install_device()"));
    EXPECT_TRUE(top.actions.count("install_queue()"));
}

// The change page of a device or queue takes the first node of the form path
// whose name contains "options" (for a parallel device "bpp_device", for a
// queue also "printer_desc" and "device_name"): only the last page of a
// form may carry such a name.
TEST_F(DataTest, ChangePagesFindTheOptionsPage)
{
    int pages = 0;
    // Matches "options" anywhere in a name, for example "network_options_ejn" or "ps_options".
    forEachNode([&](const Database& d, const NodePtr& n) {
        std::string name = str(n.name);
        if (name.find("options") == std::string::npos)
            return;
        ++pages;
        // An ASSERT inside the lambda returns only from the lambda, so the remaining nodes are
        // still visited.
        ASSERT_EQ(n.kind, MENU) << d.name << ": " << name;
        std::string next = str(static_cast<MenuNode*>(n.data)->next);
        EXPECT_TRUE(next == "install_device()" || next == "install_queue()")
            << d.name << ": " << name << " -> " << next;
    });
    // At least five such pages must exist, so the check cannot pass vacuously.
    EXPECT_GE(pages, 5);
    ListNode* bpp = db("redhat5").record<ListNode>("bpp_device", SCLIST);
    ASSERT_NE(bpp, nullptr);
    for (int i = 0; i < bpp->no_of_items; ++i)
        EXPECT_EQ(str(bpp->items[i].next_ptr), "install_device()");
}

TEST_F(DataTest, TopListMarksForStartUp)
{
    ListNode* top = db("ldd").record<ListNode>("vntprtTopNode", SCLIST);
    ASSERT_NE(top, nullptr);
    // More than six items keeps items 0 and 1 apart from the last four, with at least one item in
    // between.
    ASSERT_GT(top->no_of_items, 6);
    // Items 0 and 1: the server's privileged and ordinary choice.
    EXPECT_NE(str(top->items[0].printer_code).find('S'), std::string::npos);
    EXPECT_NE(str(top->items[1].printer_code).find('S'), std::string::npos);
    // The last four: the virtual-printer commands, by full path.
    for (int i = top->no_of_items - 4; i < top->no_of_items; ++i) {
        EXPECT_EQ(str(top->items[i].next_ptr), "run_old_prog()");
        // The value must start with "/usr/bin/" (a prefix test at position 0).
        EXPECT_EQ(str(top->items[i].value).rfind("/usr/bin/", 0), 0u);
    }
    // Privileged actions are marked "Y"; the listings are open to everyone.
    const std::set<std::string> privileged = {"mkvirdev()", "chvirdev()", "rmvirdev()",
                                              "mkvntprt()", "chvirprt()", "rmvntprt()",
                                              "mkbootp()", "updvntprts_start()"};
    for (int i = 0; i < top->no_of_items; ++i) {
        std::string next = str(top->items[i].next_ptr);
        // Any 'Y' anywhere in the code string counts as the mark.
        bool y = str(top->items[i].printer_code).find('Y') != std::string::npos;
        if (privileged.count(next)) {
            EXPECT_TRUE(y) << next;
        }
        if (next == "lsvirdev()" || next == "lsvirprt()" || next == "lpc_status()") {
            EXPECT_FALSE(y) << next;
        }
    }
}

TEST_F(DataTest, TextFieldsAdmitOnlyTheirCharacterSets)
{
    // Validators the fields must name.
    const std::map<std::string, std::string> validators = {
        {"device_name", "valid_device_name()"},     {"queue_name", "valid_queue_name()"},
        {"aliases_list", "valid_alias_list()"},     {"network_host", "valid_printer_host()"},
        {"bootp_hwaddr", "valid_hardware_addr()"},  {"bootp_gateway", "valid_ip()"},
        {"bootp_subnet", "valid_ip()"},             {"other_serial_device", "valid_char_path()"},
        {"other_parallel_device", "valid_char_path()"},
        {"updvntprt_filename_tag", "valid_flash_file()"},
        {"net_admin_name", "valid_admin()"},
    };
    // Fields whose values become names (paths, printcap or bootptab fields)
    // admit no "/" either.
    const std::set<std::string> names = {"device_name",   "queue_name",   "aliases_list",
                                         "network_host",  "bootp_hwaddr", "bootp_gateway",
                                         "bootp_subnet",  "read_net_host_comm",
                                         "write_net_host_comm", "net_admin_name"};
    // Counts the string fields visited, so the final check fails if too few were seen.
    int fields = 0;
    forEachNode([&](const Database& d, const NodePtr& n) {
        if (n.kind != STRING)
            return;
        ++fields;
        StringNode* s = static_cast<StringNode*>(n.data);
        std::string tag = str(n.name);
        SCOPED_TRACE(d.name + ": " + tag);
        // Applies the field's own flags, include set and exclude set, so each check below tests
        // what the field actually admits.
        auto allowed = [&](unsigned char c) {
            return charAllowed(c, s->valid_type, str(s->includeCharSet), str(s->excludeCharSet));
        };
        // Only the digit class: the letter class follows the user's locale,
        // white space holds the line end.
        EXPECT_FALSE(s->valid_type & ~1) << "a character class beside the digits";
        // All 256 byte values are tried: control characters and bytes 128–255 must be refused,
        // which, with only the digit class allowed, means no include set may list them.
        for (int c = 0; c < 256; ++c)
            if (iscntrl(c) || c >= 128) {
                EXPECT_FALSE(allowed((unsigned char)c)) << c;
            }
        // A printer description may hold spaces, quotes and shell characters; only the five
        // characters shared by both sets are refused for it.
        std::string refused = tag == "printer_desc" ? "|\\#:=" : "|\\#:= \"'$;*?<>";
        if (names.count(tag))
            refused += "/";
        for (char c : refused)
            EXPECT_FALSE(allowed((unsigned char)c)) << "'" << c << "'";
        // The default value must itself be enterable under the field's own rules.
        for (char c : str(s->default_string))
            EXPECT_TRUE(allowed((unsigned char)c)) << "default " << s->default_string;
        EXPECT_GT(s->max_length, 0);
        // Only the tags in the map are required to carry a particular validator.
        auto v = validators.find(tag);
        if (v != validators.end()) {
            EXPECT_EQ(str(s->validation), v->second);
        }
        // Applies to every tag containing "banner_file", in any database.
        if (tag.find("banner_file") != std::string::npos) {
            EXPECT_EQ(str(s->validation), "valid_banner_file()");
        }
    });
    EXPECT_GT(fields, 20);
}

TEST_F(DataTest, QueueAndDeviceNamesFitThePrintcapMarkers)
{
    // The printcap entry's marker lines are found again only for names of
    // up to 34 characters.
    for (const char* tag : {"device_name", "queue_name"}) {
        // Only the ldd definitions of these two fields are checked.
        StringNode* s = db("ldd").record<StringNode>(tag, STRING);
        ASSERT_NE(s, nullptr) << tag;
        EXPECT_LE(s->max_length, 34) << tag;
    }
}

TEST_F(DataTest, CatalogReferencesNameMessages)
{
    auto check = [](const std::string& where, const char* text) {
        std::string t = str(text);
        // Text without the "MSG#" prefix is literal and is not checked.
        if (t.rfind("MSG#", 0) != 0)
            return;
        std::string digits = t.substr(4);
        // Two to four digits are accepted. For example, "MSG#12" and "MSG#1234" pass, while
        // "MSG#7" and "MSG#12a" fail.
        bool number = digits.size() >= 2 && digits.size() <= 4 &&
                      digits.find_first_not_of("0123456789") == std::string::npos;
        // Returns from the lambda only, so stoi below never sees a non-digit suffix.
        ASSERT_TRUE(number) << where << ": " << t;
        EXPECT_NE(NLSFallbackText(std::stoi(digits)), nullptr) << where << ": " << t;
        // The catalog's own parser must read the same number from the original text.
        EXPECT_EQ(NLSReferenceNumber(text), std::stoi(digits)) << where << ": " << t;
    };
    int references = 0;
    forEachNode([&](const Database& d, const NodePtr& n) {
        std::string where = d.name + ": " + str(n.name);
        std::vector<const char*> texts;
        if (n.kind == MENU) {
            MenuNode* m = static_cast<MenuNode*>(n.data);
            texts = {m->label, m->prompt};
        } else if (n.kind == SCLIST) {
            ListNode* l = static_cast<ListNode*>(n.data);
            texts = {l->label, l->description};
            for (int i = 0; i < l->no_of_items; ++i) {
                texts.push_back(l->items[i].label);
                texts.push_back(l->items[i].description);
            }
        } else if (n.kind == STRING) {
            texts = {static_cast<StringNode*>(n.data)->title,
                     static_cast<StringNode*>(n.data)->description};
        } else if (n.kind == NUMBER) {
            texts = {static_cast<NumberNode*>(n.data)->title,
                     static_cast<NumberNode*>(n.data)->description};
        }
        for (const char* t : texts) {
            check(where, t);
            // The bool adds 1 for each reference that was checked.
            references += str(t).rfind("MSG#", 0) == 0;
        }
    });
    EXPECT_GT(references, 200);
}

// The help reader's lookup: the first "))Begin: " line that starts with the
// topic opens it, the first "))End: " line that starts with it closes it.
std::vector<std::string> helpTopic(const std::string& file, const std::string& topic,
                                   std::string* beginLine)
{
    // The help file is scanned line by line, exactly as described above.
    std::istringstream in(file);
    std::string line;
    std::vector<std::string> lines;
    bool started = false;
    while (std::getline(in, line)) {
        // Begin lines for other topics, whether before the match or inside it, are skipped and
        // never collected. Matching is by prefix, so topic "View_Queue" would open at "))Begin:
        // View_Queue_Help".
        if (line.rfind("))Begin: ", 0) == 0) {
            if (!started && line.rfind("))Begin: " + topic, 0) == 0) {
                started = true;
                *beginLine = line;
            }
        } else if (line.rfind("))End: ", 0) == 0) {
            // End lines for other topics are skipped. Without a matching End line, collection runs
            // to the end of the file.
            if (started && line.rfind("))End: " + topic, 0) == 0)
                break;
        } else if (started) {
            lines.push_back(line);
        }
    }
    // When the topic is never found the result is empty and beginLine is left untouched; the
    // caller starts it empty.
    return lines;
}

TEST_F(DataTest, HelpTopicsOfThePagesAreInstalled)
{
    std::set<std::string> topics = {
        // Top-level topics and the help tags of the pages built at run time.
        "corvane_help_X_tag", "corvane_help_char_tag", "Not_Available", "Choose_Printer_Help",
        "Change_Queue_Help", "View_Queue_Help", "Remove_Queue_Help", "Change_Device_Help",
        "View_Device_Help", "Remove_Device_Help", "Choose_Device_Help",
        "Download_Font_Macro_Help", "Format_Flash_Help", "Device_Info_Help", "Queue_Info_Help",
        "CHDEVICE_HELP", "CHQUEUE_HELP", "Queue_Status_Help", "printer_host_list_help",
        "adapter_host_list_help", "Help_Char_Remove", "Help_Char_Refresh", "Add_Printer_Help",
        "Remove_Printer_Help", "Change_Printer_Name_Help", "Change_Adapter_Comm_Help",
        "Refresh_Printer_Help", "View_Extended_Status_Help", "Printer_Graphic_Help",
        "Printer_Oppanel_Help", "View_Printer_Help", "Reset_Adapter_Help", "Reset_Printer_Help",
        "Lock_Panel_Help", "Unlock_Panel_Help", "View_Printer_Browser_Help",
        "Save_Printer_View_Help",
        // Start-up adds "_NS" to the top list's topic without a server.
        "vntprtTopNode_help_NS",
    };
    forEachNode([&](const Database&, const NodePtr& n) {
        const char* help = nullptr;
        if (n.kind == MENU)
            help = static_cast<MenuNode*>(n.data)->help;
        else if (n.kind == SCLIST)
            help = static_cast<ListNode*>(n.data)->help;
        else if (n.kind == STRING)
            help = static_cast<StringNode*>(n.data)->help;
        else if (n.kind == NUMBER)
            help = static_cast<NumberNode*>(n.data)->help;
        // Every node of a page kind must name a help topic.
        if (n.kind == MENU || n.kind == SCLIST || n.kind == STRING || n.kind == NUMBER) {
            EXPECT_FALSE(str(help).empty()) << n.name;
        }
        if (!str(help).empty())
            topics.insert(help);
    });
    std::string file = readFile(std::string(DATA_SOURCE_DIR) + "/help/corvane.help");
    ASSERT_FALSE(file.empty());
    for (const std::string& topic : topics) {
        std::string begin;
        std::vector<std::string> lines = helpTopic(file, topic, &begin);
        // An exact comparison catches a topic that opens at an earlier section whose name merely
        // starts with it. For example, "View_Queue_Help_X" placed before "View_Queue_Help" would
        // be found first.
        EXPECT_EQ(begin, "))Begin: " + topic) << "topic found at the wrong section";
        EXPECT_FALSE(lines.empty()) << topic;
        for (const std::string& l : lines)
            EXPECT_LE(l.size(), 79u) << topic << ": " << l;
    }
}

TEST_F(DataTest, BannerDefaultsAreStandardBanners)
{
    std::vector<std::string> checked;
    forEachNode([&](const Database& d, const NodePtr& n) {
        std::string tag = str(n.name);
        // Only string fields whose tag contains "_banner_file" are checked.
        if (n.kind != STRING || tag.find("_banner_file") == std::string::npos)
            return;
        std::string banner = str(static_cast<StringNode*>(n.data)->default_string);
        // Returns from the lambda only, so the remaining banner fields are still checked.
        ASSERT_GE(banner.size(), 2u) << d.name << ": " << tag;
        // The default must name a non-empty file in the banners directory.
        EXPECT_FALSE(readFile(std::string(DATA_SOURCE_DIR) + "/banners/" + banner).empty())
            << d.name << ": " << tag << " " << banner;
        checked.push_back(tag);
    });
    // At least five banner fields must be found, so the check cannot pass vacuously.
    EXPECT_GE(checked.size(), 5u);
}

TEST_F(DataTest, PrinterDefinitionsForTheQueueOptionLister)
{
    std::string desc = readFile(std::string(DATA_SOURCE_DIR) + "/ddb/pdd/desc.file");
    for (const std::string& p : kPrinterDefinitions) {
        SCOPED_TRACE(p);
        const Database& d = db(p);
        // desc.file must hold a "<name>.b=" entry for each printer definition.
        EXPECT_NE(desc.find(p + ".b="), std::string::npos);
        std::string text = readFile(std::string(DATA_SOURCE_DIR) + "/ddb/pdd/text/" + p);
        EXPECT_NE(text.find("DESCRIPTION: "), std::string::npos);
        int languages = 0;
        for (const char* lang : {"ps", "pcl", "ppds", "gl"}) {
            // A data stream exists when the database has a printer data-stream node named after
            // it; absent streams are skipped.
            PddNode* stream = d.record<PddNode>(lang, PDD);
            if (!stream)
                continue;
            ++languages;
            // Its option tags name items of the database, each tagged with
            // the stream's name, and its options page is offered.
            std::istringstream tags(str(stream->init_sequence));
            std::string tag;
            int options = 0;
            while (std::getline(tags, tag, ',')) {
                ++options;
                EXPECT_NE(d.find(tag), nullptr) << tag;
                // Each tag must start with the stream name and an underscore, for example "ps_"
                // for the "ps" stream.
                EXPECT_EQ(tag.rfind(std::string(lang) + "_", 0), 0u) << tag;
            }
            EXPECT_GT(options, 0) << lang;
            for (const char* banner : {"banner_page", "banner_file", "execute_banner"})
                EXPECT_NE(d.find(std::string(lang) + "_" + banner), nullptr) << banner;
            MenuNode* page = d.record<MenuNode>(std::string(lang) + "_options", MENU);
            ASSERT_NE(page, nullptr) << lang;
            EXPECT_EQ(str(page->next), "install_queue()");
            bool offered = false;
            // The stream counts as offered only if a ds_list item has the stream as its value and
            // leads to that stream's options page.
            ListNode* streams = d.record<ListNode>("ds_list", SCLIST);
            for (int i = 0; streams && i < streams->no_of_items; ++i)
                offered |= str(streams->items[i].value) == lang &&
                           str(streams->items[i].next_ptr) == std::string(lang) + "_options";
            EXPECT_TRUE(offered) << lang;
        }
        EXPECT_GT(languages, 0);
    }
    // Every line of desc.file names an installed database.
    std::istringstream lines(desc);
    std::string line;
    while (std::getline(lines, line)) {
        // The text before ".b=" is the database name, for example "hlaser" in "hlaser.b=…". A line
        // without ".b=", including an empty line in the middle of the file, stops the test.
        size_t eq = line.find(".b=");
        ASSERT_NE(eq, std::string::npos) << line;
        EXPECT_NE(std::find(kPrinterDefinitions.begin(), kPrinterDefinitions.end(),
                            line.substr(0, eq)),
                  kPrinterDefinitions.end())
            << line;
    }
}

}  // namespace

