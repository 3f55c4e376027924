// Status tables and status interpretation: status.def loading, keys of
// every report part, the entry lists, the shown entry and its text, and the
// supply levels and names.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/status_report.h"
#include "model/gengui.h"
#include "model/status.h"
#include "model/status_index.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

namespace {

// The general table written as status.def. Each line holds a quoted definition (key, then id,
// priority, flag and error flag), followed by two texts. "bad line" has no numbers and is skipped,
// so the 16 lines above it become entries. "LAST" ends reading, which keeps R99 out of the table.
const char generalTable[] = R"({
"R37 12 100 0 1" "Paper jam" "MSG#2013"
"R5 1 300 0 0" "Ready" "Ready to print"
"R16643 1 300 0 0" "Code 16643" "c"
"H0 1 10 0 0" "Idle" "i"
"H1 1 50 0 1" "Cover open" "c"
"H2 1 50 0 1" "Door open" "d"
"H16384 1 900 0 1" "Service" "s"
"H4 1 10 0 0" "Warming up" "w"
"EA5L1IIT2C1 2 200 1 1" "Tray 2 empty" "t"
"EA2L1IO4C7T2N3 2 300 0 0" "Bin 4 almost full" "b"
"IA10L8IS2C1 3 300 0 0" "Toner low" "tl"
"IA8L1I3C2 3 10 0 0" "Info 3" "i3"
"EA1L1IIT3C5T2N0 2 100 0 1" "Input T3 jam" "j"
"EA1L1IC5T2N0 2 100 0 1" "Unknown input jam" "u"
"EA1L1IC6T2N0 2 100 0 1" "No inputs jam" "n"
"ESCS3G8I1C808 4 100 1 1" "Toner out" "to"
"bad line" "x" "y"
"LAST" "not" "read"
"R99 1 1 1 1" "after LAST" "z"
}
)";

// A one-entry table for the t7 directory, where R5 gets a different text from the general table's
// "Ready".
const char type7Table[] = R"({ "R5 1 300 0 0" "Type 7 ready" "r7" })";

// Each test gets its own temporary model root, holding the general table and the t7 table, and a
// printer of model class 15. The t15 directory has no status.def, so that printer's lookups fall
// through to the general table.
struct StatusTest : ::testing::Test {
    std::string root;
    PrinterNode* printer = nullptr;

    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        root = makeTempDir();
        set_model_root(root.c_str());
        std::string pixmap = root + "/usr/corvane/etc/pixmap";
        // mkdir makes one level at a time, so the parents are listed before their children.
        for (std::string d : {"/usr", "/usr/corvane", "/usr/corvane/etc", "/usr/corvane/etc/pixmap",
                              "/usr/corvane/etc/pixmap/t7", "/usr/corvane/etc/pixmap/t15"})
            mkdir((root + d).c_str(), 0755);
        // The type tables are found through the t7 and t15 directory names listed here.
        writeFile(pixmap + "/printers.def", "{ \"2\" \"7 t7 a b c\" \"15 t15 a b c\" }\n");
        writeFile(pixmap + "/status.def", generalTable);
        writeFile(pixmap + "/t7/status.def", std::string(type7Table) + "\n");
        // Tables left loaded by an earlier test are dropped before loading from this root, so
        // every test starts from the files above.
        reset_status_tables();
        load_status_tables();
        printer = newPrinter(15);
    }
    void TearDown() override
    {
        // Teardown undoes SetUp: the printer and the tables are released, and the root is cleared
        // before its directory is removed.
        free_printer_node(printer);
        reset_status_tables();
        set_model_root(nullptr);
        removeTree(root);
    }
    // The model class is set before create_status_node runs, and the reports applied later read
    // that class to build their keys.
    static PrinterNode* newPrinter(uint16_t model)
    {
        PrinterNode* p = alloc_printer_node();
        p->number = 3;
        p->info->model_class = model;
        create_status_node(p);
        return p;
    }
    StatusNode* status() { return get_status_node(printer); }
};

// list->last is the index of the last item, not a count, so -1 gives an empty vector. A null list
// also gives an empty vector.
std::vector<std::string> keys(const NodeList* list)
{
    std::vector<std::string> out;
    for (int i = 0; list && i <= list->last; ++i)
        out.push_back(list->items[i]->name);
    return out;
}

// Tables are named data in status_tables(): "NORMAL" for the general table and "Printer#N" for a
// type table. The result is null when no table of that name was loaded.
NodeList* table(const char* name)
{
    return static_cast<NodeList*>(find_named_data(status_tables(), name));
}

TEST_F(StatusTest, TablesAreLoaded)
{
    EXPECT_EQ(keys(table("NORMAL")).size(), 16u);  // the bad line skipped, LAST ends
    EXPECT_EQ(keys(table("Printer#7")), std::vector<std::string>{"R5"});
    EXPECT_EQ(table("Printer#15"), nullptr);  // its directory has no status.def
    StatusEntry* jam = find_status_entry("R37", 15);
    ASSERT_NE(jam, nullptr);
    EXPECT_EQ(jam->id, 12);
    EXPECT_EQ(jam->priority, 100);
    EXPECT_EQ(jam->flag, 0);
    EXPECT_EQ(jam->error_flag, 1);
    // The table gives the third field as "MSG#2013", but the entry's text2 reads "Down" instead of
    // that literal.
    EXPECT_STREQ(jam->text2.bytes(), "Down");
    EXPECT_STREQ(find_status_entry("R5", 7)->text1.bytes(), "Type 7 ready");
    // Model class 251 is looked up in the type 7 table, as the walk in
    // KeyedLookupFindsWhatTheWalkFinds also assumes.
    EXPECT_STREQ(find_status_entry("R5", 251)->text1.bytes(), "Type 7 ready");
    // Model 15 has no type table, so the general table's R5 is found.
    EXPECT_STREQ(find_status_entry("R5", 15)->text1.bytes(), "Ready");
    EXPECT_STREQ(find_status_entry("R37", 7)->text1.bytes(), "Paper jam");
    EXPECT_EQ(find_status_entry("R99", 15), nullptr);
    // status_entry_flag returns the entry's flag field (1 for this entry) and 0 for a null entry.
    EXPECT_EQ(status_entry_flag(find_status_entry("ESCS3G8I1C808", 15)), 1);
    EXPECT_EQ(status_entry_flag(nullptr), 0);

    // fill_status_table takes triples of definition, text1 and text2, ended by a null pointer. The
    // "LAST" definition stops it, so the triple after it is never read.
    char lines0[] = "R1 1 1 0 0", t1[] = "one", t2[] = "two", last[] = "LAST", e[] = "";
    char* lines[] = {lines0, t1, t2, last, t1, t2, e, nullptr};
    NodeList* small = create_node_list(0);
    fill_status_table(small, lines);
    EXPECT_EQ(keys(small), std::vector<std::string>{"R1"});
    // A definition with only three numbers makes no entry.
    EXPECT_EQ(parse_status_entry("R1 1 1 0", "a", "b"), nullptr);
    NodePtr* node = small->items[0];
    auto* entry = static_cast<StatusEntry*>(node->data);
    // Each entry holds its key and both texts as malloc'd strings, and they are released one by
    // one before the record itself.
    free(entry->key);
    free(entry->text1.bytes());
    free(entry->text2.bytes());
    free_memory(entry);
    free_node_ptr(node, 0);  // kind 26 does not release its record
    free_node_list(small);
}

TEST_F(StatusTest, DefinitionLines)
{
    // The key and four numbers, read as "%263s %d %d %d %d" reads them.
    const struct {
        const char* line;
        const char* key;  // null: no entry
        int id, priority, flag, error;
    } cases[] = {
        {"R37 12 100 0 1", "R37", 12, 100, 0, 1},
        {"  \tH16\t3  -5 +2 1 trailing words", "H16", 3, -5, 2, 1},
        {"ESCS3G8I1C808 7 250 1 0\n", "ESCS3G8I1C808", 7, 250, 1, 0},
        {"R1 1 1 0", nullptr, 0, 0, 0, 0},  // a number missing
        {"R1 1 x 0 0", nullptr, 0, 0, 0, 0},  // not a number
        {"", nullptr, 0, 0, 0, 0},
        {"   ", nullptr, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The texts "a" and "b" only fill text1 and text2. The cases check the key and the
        // numbers.
        NodePtr* node = parse_status_entry(c.line, "a", "b");
        // A line makes a node exactly when the case expects a key. The line is printed on failure.
        ASSERT_EQ(node != nullptr, c.key != nullptr) << c.line;
        if (!node)
            continue;
        auto* entry = static_cast<StatusEntry*>(node->data);
        EXPECT_STREQ(entry->key, c.key);
        EXPECT_STREQ(node->name, c.key);
        EXPECT_EQ(entry->id, c.id) << c.line;
        EXPECT_EQ(entry->priority, c.priority) << c.line;
        EXPECT_EQ(entry->flag, c.flag) << c.line;
        EXPECT_EQ(entry->error_flag, c.error) << c.line;
        free(entry->key);
        free(entry->text1.bytes());
        free(entry->text2.bytes());
        free_memory(entry);
        free_node_ptr(node, 0);
    }
    // A key of 263 characters is the longest.
    for (size_t length : {263, 264}) {
        std::string line = std::string(length, 'k') + " 1 2 3 4";
        NodePtr* node = parse_status_entry(line.c_str(), "a", "b");
        EXPECT_EQ(node != nullptr, length == 263);
        if (!node)
            continue;
        auto* entry = static_cast<StatusEntry*>(node->data);
        EXPECT_EQ(std::string(entry->key), std::string(263, 'k'));
        free(entry->key);
        free(entry->text1.bytes());
        free(entry->text2.bytes());
        free_memory(entry);
        free_node_ptr(node, 0);
    }
}

TEST_F(StatusTest, BlockKeys)
{
    // Three printers of two model classes. Only withInputs has a GUI node, whose general info
    // lists one input, t3.
    PrinterNode* withInputs = newPrinter(300);
    PrinterGeneralInfo general = {};
    PrinterInput t3 = {{1, 2, 3, 0}, 0, 100, "Tray"};
    PrinterInputList inputs = {1, {&t3}};
    general.inputs = &inputs;
    append_node_list(withInputs->children, create_full_gui_node(&general, 0));
    PrinterNode* noInputs = newPrinter(300);
    PrinterNode* model10 = newPrinter(10);

    const BlockClass plain = BlockClass::Plain, input = BlockClass::Input,
                     output = BlockClass::Output, supply = BlockClass::Supply;
    struct {
        StatusBlock block;
        char kind;
        PrinterNode* printer;
        const char* key;
        BlockClass klass;
    } cases[] = {
        {{5, 1, 2, 1, 0, 0, nullptr, nullptr}, 'E', model10, "EA5L1IIT2C1", input},
        {{5, 1, 2, 1, 0, 0, nullptr, nullptr}, 'E', withInputs, "EA5L1IIT3C1", input},
        {{2, 1, 4, 7, 1, 3, nullptr, nullptr}, 'E', model10, "EA2L1IO4C7T2N3", output},
        {{2, 1, 4, 7, 1, 0x1C, nullptr, nullptr}, 'E', model10, "EA2L1IO4C7T2N8", output},
        {{10, 8, 2, 1, 0, 0, nullptr, nullptr}, 'I', model10, "IA10L8IS2C1", supply},
        {{8, 1, 3, 2, 0, 0, nullptr, nullptr}, 'I', model10, "IA8L1I3C2", plain},
        {{1, 1, 2, 5, 0, 0, nullptr, nullptr}, 'E', withInputs, "EA1L1IIT3C5T2N0", input},
        {{1, 1, 9, 5, 0, 0, nullptr, nullptr}, 'E', withInputs, "EA1L1IIC5T2N0", input},
        {{1, 1, 9, 5, 0, 0, nullptr, nullptr}, 'E', noInputs, "EA1L1IC5T2N0", input},
        {{7, 8, 255, 1, 0, 0, nullptr, nullptr}, 'E', model10, "EA7L8I255C1", plain},
        {{7, 7, 4, 255, 0, 0, nullptr, nullptr}, 'E', model10, "EA7L7IS4C255", supply},
        {{9, 2, 1, 255, 0, 0, nullptr, nullptr}, 'E', model10, "EA9L2IO1C255", output},
        {{6, 1, 1, 253, 0, 0, nullptr, nullptr}, 'E', noInputs, "EA6L1IC253", input},
        {{11, 1, 1, 1, 0, 0, nullptr, nullptr}, 'E', model10, "EA11L1I1C1", plain},
    };
    for (auto& c : cases) {
        char* key = status_block_key(&c.block, c.kind, c.printer);
        EXPECT_STREQ(key, c.key);
        // The class is checked against the block alone, with no printer passed, so each case's
        // class must not depend on which printer it names.
        EXPECT_EQ(status_block_class(&c.block), c.klass) << c.key;
        free(key);
    }
    // The expected key takes S3 from the first field, G8 from the third, I1 from the fourth and
    // C808 from the sixth.
    EscapeAlert alert = {3, 0, 8, 1, 0, 808, 0, nullptr, nullptr};
    char* key = status_alert_key(&alert);
    EXPECT_STREQ(key, "ESCS3G8I1C808");
    free(key);
    free_printer_node(withInputs);
    free_printer_node(noInputs);
    free_printer_node(model10);
}

// One report applied to a fresh printer of a model class.
struct ReportCase {
    const char* what;
    uint16_t model;
    std::function<void(StatusReport&)> fill;
    std::vector<std::string> primary;
    std::vector<std::string> informational;
    const char* shown;  // status_text afterwards
    int severity;
    unsigned char down;
};

// Blocks are kept in a static vector for the whole run, so reports can chain them through next and
// never free them. The two middle fields and the value text start at zero or null.
StatusBlock* block(uint8_t area, uint8_t location, uint8_t id, uint8_t code, StatusBlock* next)
{
    static std::vector<std::unique_ptr<StatusBlock>> keep;
    keep.emplace_back(new StatusBlock{area, location, id, code, 0, 0, nullptr, next});
    return keep.back().get();
}

TEST_F(StatusTest, ReportsGiveKeysEntriesAndShownText)
{
    std::vector<ReportCase> cases = {
        {"code bits", 2500, [](StatusReport& r) { r.kind = 1; r.code = 0x4103; },
         {"H1", "H2", "H16384"}, {}, "Cover open", 1, 0},
        {"code zero", 2500, [](StatusReport& r) { r.kind = 5; r.code = 0; }, {"H0"}, {}, "Idle", 0, 0},
        {"code of another class", 1500, [](StatusReport& r) { r.kind = 6; r.code = 0x4103; },
         {"R16643"}, {}, "Code 16643", 0, 0},
        {"unknown code", 15, [](StatusReport& r) { r.kind = 1; r.code = 1234; }, {}, {}, "Down", -1, 0},
        {"type table first", 251, [](StatusReport& r) { r.kind = 1; r.code = 5; }, {"R5"}, {},
         "Type 7 ready", 0, 0},
        {"error before priority", 2500, [](StatusReport& r) { r.kind = 1; r.code = 0x4 | 0x4000; },
         {"H16384", "H4"}, {}, "Service", 1, 0},
        {"extended blocks", 10,
         [](StatusReport& r) {
             r.kind = 2;
             // The area 99 block has no entry and is dropped. Setting the first block's value to 3
             // turns its key into the one ending in T2N3.
             r.blocks = block(2, 1, 4, 7, block(5, 1, 2, 1, block(99, 1, 1, 1, nullptr)));
             r.blocks->value = 3;
         },
         {"EA5L1IIT2C1", "EA2L1IO4C7T2N3"}, {}, "Tray 2 empty", 1, 0},
        {"informational blocks", 10,
         [](StatusReport& r) { r.kind = 3; r.blocks = block(8, 1, 3, 2, block(10, 8, 2, 1, nullptr)); },
         {}, {"IA8L1I3C2", "IA10L8IS2C1"}, "Info 3", 0, 1},
        {"printer down", 15, [](StatusReport& r) { r.kind = 0; r.event = PRINTER_DOWN; }, {}, {},
         "Down", -1, 1},
        {"no code", 15, [](StatusReport& r) { r.kind = 1; r.code = 65535; }, {}, {}, "Down", -1, 0},
    };
    // Each case starts from a fresh printer and an empty report, so nothing carries over from the
    // case before.
    for (auto& c : cases) {
        PrinterNode* p = newPrinter(c.model);
        StatusReport report = {};
        c.fill(report);
        apply_status_report(p, &report);
        StatusNode* s = get_status_node(p);
        EXPECT_EQ(keys(s->primary), c.primary) << c.what;
        EXPECT_EQ(keys(s->informational), c.informational) << c.what;
        EXPECT_STREQ(status_text(s).bytes(), c.shown) << c.what;
        EXPECT_EQ(status_severity(s), c.severity) << c.what;
        EXPECT_EQ(s->down, c.down) << c.what;
        // Every applied report raises the changed flag.
        EXPECT_EQ(s->changed, 1) << c.what;
        free_printer_node(p);
    }
}

TEST_F(StatusTest, StateOfTheStatusNode)
{
    // A null status node reads like a down printer: text "Down" and severity -1.
    EXPECT_STREQ(status_text(nullptr).bytes(), "Down");
    EXPECT_EQ(status_severity(nullptr), -1);
    EXPECT_STREQ(status_text(status()).bytes(), "Down");

    // Model class 2001 reads 3000 after its first report.
    PrinterNode* p = newPrinter(2001);
    StatusReport code = {};
    code.kind = 1;
    code.code = 1;
    apply_status_report(p, &code);
    EXPECT_EQ(p->info->model_class, 3000);
    EXPECT_EQ(keys(get_status_node(p)->primary), std::vector<std::string>{"H1"});
    free_printer_node(p);

    // An informational report while a registration is pending.
    status()->pending = 1;
    StatusReport info = {};
    info.kind = 3;
    info.blocks = block(8, 1, 3, 2, nullptr);
    apply_status_report(printer, &info);
    EXPECT_STREQ(status_text(status()).bytes(), "Retrieving...");
    EXPECT_EQ(status()->down, 1);

    // A status code 65535 empties the primary list only.
    printer->info->model_class = 15;
    StatusReport five = {};
    five.kind = 1;
    five.code = 5;
    apply_status_report(printer, &five);
    EXPECT_EQ(keys(status()->primary), std::vector<std::string>{"R5"});
    EXPECT_STREQ(status_text(status()).bytes(), "Info 3");  // priority 10 beats 300
    // 65535 stands for no code here. It clears the primary list and leaves IA8L1I3C2 in the
    // informational list.
    five.code = 65535;
    apply_status_report(printer, &five);
    EXPECT_TRUE(keys(status()->primary).empty());
    EXPECT_EQ(keys(status()->informational), std::vector<std::string>{"IA8L1I3C2"});

    // Printer changed: lists emptied, shown entry kept.
    StatusReport changed = {};
    changed.kind = 1;
    changed.event = PRINTER_CHANGED;
    changed.code = 37;
    // A pending value of 2 shows that PRINTER_CHANGED resets pending to 0 rather than just
    // counting it down.
    status()->pending = 2;
    apply_status_report(printer, &changed);
    EXPECT_TRUE(keys(status()->informational).empty());
    EXPECT_EQ(status()->pending, 0);
    EXPECT_EQ(status()->down, 0);
    EXPECT_STREQ(status_text(status()).bytes(), "Info 3");

    // A kind above 6 is reported and changes nothing else.
    StatusReport odd = {};
    odd.kind = 7;
    // changed is set beforehand so that the unknown kind can be seen clearing it. The message is
    // written to standard output and captured here.
    status()->changed = 1;
    std::string out = captureStdout([&] { apply_status_report(printer, &odd); });
    EXPECT_EQ(out.rfind("An error occured in file ", 0), 0u);
    EXPECT_NE(out.find(": Unknown Status Type: 7\n"), std::string::npos);
    EXPECT_EQ(status()->changed, 0);
}

TEST_F(StatusTest, SortingAndChoosing)
{
    // Builds an entry from "key 1 priority 0 error", with both texts equal to the key. The caller
    // owns the node and its record.
    auto entry = [](const char* key, int priority, int error) {
        std::string def = std::string(key) + " 1 " + std::to_string(priority) + " 0 " +
                          std::to_string(error);
        return parse_status_entry(def.c_str(), key, key);
    };
    std::vector<NodePtr*> made = {entry("a", 10, 0), entry("b", 900, 1), entry("c", 50, 1),
                                  entry("d", 50, 1), entry("e", 5, 0), entry("f", 300, 0),
                                  entry("g", 300, 0)};
    NodeList* list = create_node_list(0);
    for (int i = 0; i < 5; ++i)
        append_node_list(list, made[i]);
    // Error entries come first, then the others, each group by rising priority number. c and d
    // (both 50, error) keep their input order, and b (900, error) follows them. Then come e (5)
    // and a (10).
    sort_status_list(list);
    EXPECT_EQ(keys(list), (std::vector<std::string>{"c", "d", "b", "e", "a"}));

    StatusNode* s = status();
    append_node_list(s->primary, made[5]);
    append_node_list(s->informational, made[6]);
    EXPECT_STREQ(choose_shown_status(s)->key, "f");  // equal: the primary one
    // Items are swapped in place, so every node stays owned by made and is freed exactly once at
    // the end.
    s->informational->items[0] = made[4];
    EXPECT_STREQ(choose_shown_status(s)->key, "e");  // lower number
    s->informational->items[0] = made[1];
    // b is an error at priority 900 and f is not an error at 300, so b wins.
    EXPECT_STREQ(choose_shown_status(s)->key, "b");  // the error one
    // Setting last to -1 empties a list without freeing its nodes.
    s->primary->last = -1;
    EXPECT_STREQ(choose_shown_status(s)->key, "b");
    s->informational->last = -1;
    EXPECT_EQ(choose_shown_status(s), nullptr);
    for (NodePtr* n : made) {
        auto* e = static_cast<StatusEntry*>(n->data);
        free(e->key);
        free(e->text1.bytes());
        free(e->text2.bytes());
        free_memory(e);
        free_node_ptr(n, 0);
    }
    free_node_list(list);
}

TEST_F(StatusTest, UnmatchedAlertsGetGeneratedEntries)
{
    // Neither alert matches a table key. The second one, with no description, gets no generated
    // entry.
    EscapeAlert second = {4, 0, 1, 1, 0, 2, 0, nullptr, nullptr};
    EscapeAlert first = {3, 0, 5, 1, 0, 99, 0, strdup("Fuser failure\nCall service"), &second};
    StatusReport report = {};
    report.kind = 4;
    report.alerts = &first;
    apply_status_report(printer, &report);
    // The unknown alert with the first field 3 gets a generated key, whose entry has id 6,
    // priority 200 and the error flag.
    EXPECT_EQ(keys(status()->primary), std::vector<std::string>{"UNKNOWN_CRI0"});
    // The printer's error text joins the description's lines with a space, while the shown text
    // keeps the newline.
    EXPECT_STREQ(printer->error_text.bytes(), "Fuser failure Call service");
    EXPECT_STREQ(status_text(status()).bytes(), "Fuser failure\nCall service");
    StatusEntry* made = find_status_entry("UNKNOWN_CRI0", 15);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 6);
    EXPECT_EQ(made->priority, 200);
    EXPECT_EQ(made->error_flag, 1);

    // The same alert again finds the entry made for it: the table does not
    // grow with every report.
    size_t before = keys(table("NORMAL")).size();
    apply_status_report(printer, &report);
    EXPECT_EQ(keys(status()->primary), std::vector<std::string>{"UNKNOWN_CRI0"});
    std::vector<std::string> normal = keys(table("NORMAL"));
    EXPECT_EQ(normal.size(), before);
    EXPECT_EQ(normal.back(), "UNKNOWN_CRI0");

    // A known alert and the other severities.
    EscapeAlert known = {3, 0, 8, 1, 0, 808, 0, nullptr, nullptr};
    EscapeAlert other = {1, 0, 1, 1, 0, 1, 0, strdup("Other"), nullptr};
    EscapeAlert warning = {4, 0, 1, 1, 0, 1, 0, strdup("Warning"), &other};
    EscapeAlert dflt = {9, 0, 1, 1, 0, 1, 0, strdup("Odd"), &warning};
    known.next = &dflt;
    report.alerts = &known;
    apply_status_report(printer, &report);
    EXPECT_EQ(keys(status()->primary),
              (std::vector<std::string>{"ESCS3G8I1C808", "UNKNOWN_DEFULT0", "UNKNOWN_WRN0",
                                        "UNKNOWN_OTH0"}));
    // The report's first alert is the known one, which has no description, and the error text is
    // then null.
    EXPECT_EQ(printer->error_text.bytes(), nullptr);
    // The known entry is an error, so the severity is 1.
    EXPECT_EQ(status_severity(status()), 1);

    // Lists emptied by a down report: no shown entry, an alert text was seen.
    StatusReport down = {};
    down.kind = 0;
    apply_status_report(printer, &down);
    EXPECT_EQ(status_severity(status()), 0);
    PrinterNode* never = newPrinter(15);
    apply_status_report(never, &down);
    EXPECT_EQ(status_severity(get_status_node(never)), -1);
    free_printer_node(never);
    // Only the strdup'd descriptions are freed. The known alert and second have none.
    for (EscapeAlert* a : {&first, &other, &warning, &dflt})
        free(a->description.bytes());
}

TEST_F(StatusTest, GeneratedEntriesAreBounded)
{
    // A server that names a new unknown alert in every report: the table
    // stops growing at its bound, and the printer shows no entry for the
    // alerts past it.
    size_t before = keys(table("NORMAL")).size();
    std::vector<char*> texts;
    // 300 reports, each naming a different unknown alert. Only 256 new entries are added, and the
    // last reports leave the primary list empty.
    for (int i = 0; i < 300; ++i) {
        texts.push_back(strdup(("Alert " + std::to_string(i)).c_str()));
        EscapeAlert a = {3, 0, 5, 1, 0, 99, 0, texts.back(), nullptr};
        StatusReport report = {};
        report.kind = 4;
        report.alerts = &a;
        apply_status_report(printer, &report);
    }
    EXPECT_EQ(keys(table("NORMAL")).size(), before + 256);
    EXPECT_TRUE(keys(status()->primary).empty());
    // The texts are freed only after every report has been applied.
    for (char* t : texts)
        free(t);
}

TEST_F(StatusTest, SupplyLevels)
{
    struct {
        uint16_t model;
        int index;
        const char* text;
        std::vector<std::string> fields;  // empty: nothing stored
    } cases[] = {
        {15, 3, "TOTAL_LEVELS=5:CUR_LEVEL=2", {"5", "2", "Not Available", "Not Available"}},
        {8, 4, "CUR_LEVEL=1:PAGES_PRINTED=900:CUR_LEVEL=7:X=1",
         {"Not Available", "7", "Not Available", "900"}},
        {8, 5, "TOTAL_LEVELS=5", {}},
        {13, 2, "MAX_DOT_COUNT=100:CURR_DOT_COUNT=40:TOTAL_LEVELS=3", {"100", "40"}},
        {20, 1, "TOTAL_LEVELS=12345678901234567890123", {"1234567890123456789", "Not Available",
                                                         "Not Available", "Not Available"}},
        {7, 1, "TOTAL_LEVELS=5", {}},
        {15, 11, "TOTAL_LEVELS=5", {}},
    };
    for (auto& c : cases) {
        // The shared table is cleared for each case, so an empty string means the case stored
        // nothing.
        memset(SupplyLevels, 0, sizeof SupplyLevels);
        PrinterNode* p = newPrinter(c.model);
        // SupplyLevels is indexed by printer number, so number 4 selects the row that is checked
        // below.
        p->number = 4;
        // Area 224 with a text value carries the supply levels, and the block id is the supply
        // index.
        StatusBlock supply = {224, 1, uint8_t(c.index), 1, STATUS_VALUE_TEXT, 0,
                              const_cast<char*>(c.text), nullptr};
        StatusReport report = {};
        report.kind = 2;
        report.blocks = &supply;
        apply_status_report(p, &report);
        for (int f = 0; f < 4; ++f) {
            std::string want = size_t(f) < c.fields.size() ? c.fields[f] : "";
            // Index 11 lies past the checked range, so slot 0 is checked instead and must stay
            // empty.
            EXPECT_EQ(std::string(SupplyLevels[4][c.index < 11 ? c.index : 0][f]), want)
                << c.model << " " << c.index << " " << f;
        }
        free_printer_node(p);
    }
}

TEST_F(StatusTest, SupplyNames)
{
    // Supply number 1 appears twice, and the expected "Ink: CYAN" comes from the first of them.
    PrinterSupply supplies[] = {{1, 0, "INK:cyan"}, {2, 0, "TONER:black"}, {3, 0, "DRUM:cyan"},
                                {4, 0, "TONER:photoblack"}, {5, 0, "PAPER:white"},
                                {1, 0, "TONER:yellow"}, {7, 0, "DRUM:photocyan"},
                                {8, 0, "INK:photomagenta"}};
    PrinterSupplyList list = {8, {}};
    for (int i = 0; i < 8; ++i)
        list.entries[i] = &supplies[i];
    PrinterGeneralInfo general = {};
    general.supplies = &list;
    NodePtr* gui = create_full_gui_node(&general, 0);
    struct {
        int index;
        const char* name;
    } cases[] = {{1, "Ink: CYAN"}, {2, "Toner: BLACK"}, {3, "Drum: PHOTOCYAN"},
                 {4, nullptr},     {5, nullptr},       {6, nullptr},
                 {7, nullptr},     {8, "Ink: PHOTOMAGENTA"}};
    for (auto& c : cases) {
        char* name = supply_name(c.index, gui);
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr) << c.index;
        // NLSFree is called on every result, null ones included.
        NLSFree(name);
    }
    EXPECT_EQ(supply_name(1, nullptr), nullptr);
    free_node_ptr(gui, 0);
}

}  // namespace

namespace {

// The keyed lookup finds what a walk of the tables in order finds: the
// printer type's table first, then "NORMAL", the first entry of a key; it
// keeps up with entries appended later without being made again.
TEST_F(StatusTest, KeyedLookupFindsWhatTheWalkFinds)
{
    // A reference lookup: the type table first (model 251 reads as 7), then "NORMAL", taking the
    // first entry with the key.
    auto walked = [](const char* key, unsigned model) -> StatusEntry* {
        char name[32];
        snprintf(name, sizeof name, "Printer#%u", model == 251 ? 7 : model);
        for (const char* t : {static_cast<const char*>(name), "NORMAL"})
            if (void* found = find_named_data(table(t), key))
                return static_cast<StatusEntry*>(found);
        return nullptr;
    };
    NodeList* normal = table("NORMAL");
    std::vector<std::string> every = keys(normal);
    // Keys with no entry are added too: R99, the empty key, R, R55, and "LAST", which is never
    // loaded as an entry.
    every.insert(every.end(), {"R99", "", "R", "R55", "LAST"});
    for (unsigned model : {7u, 15u, 251u, 3000u})
        for (const std::string& key : every)
            EXPECT_EQ(find_status_entry(key.c_str(), model), walked(key.c_str(), model))
                << key << " model " << model;

    // status_index_builds counts how often the keyed index is built. It must stay the same while
    // entries are appended below.
    const unsigned long builds = status_index_builds();
    // Appended after the tables were looked up: a second "R5" (the first
    // stays the one found) and a new key.
    for (const char* line : {"R5 1 1 0 0", "R77 1 1 0 0"})
        ASSERT_EQ(append_node_list(normal, parse_status_entry(line, "later", "l")), 0);
    // The first R5 still wins over the one appended later.
    EXPECT_STREQ(find_status_entry("R5", 15)->text1.bytes(), "Ready");
    ASSERT_NE(find_status_entry("R77", 15), nullptr);
    EXPECT_STREQ(find_status_entry("R77", 15)->text1.bytes(), "later");
    EXPECT_EQ(status_index_builds(), builds);

    // Tables made again are looked up anew.
    reset_status_tables();
    load_status_tables();
    EXPECT_EQ(find_status_entry("R77", 15), nullptr);
    EXPECT_STREQ(find_status_entry("R5", 7)->text1.bytes(), "Type 7 ready");
}

// The monitor calls take a callback, and this one does nothing.
void statusCallback(void*, intptr_t) {}

TEST_F(StatusTest, MonitoringState)
{
    StatusNode* s = status();
    // The address fields are set only so that the monitor has an address to use.
    printer->info->address.kind = 1;
    printer->info->address.port_char = '1';
    s->down = 0;
    // A shown entry is set so that starting the monitor can be seen clearing it.
    s->shown = find_status_entry("R5", 15);
    stop_status_monitor(printer, statusCallback);  // not registered: nothing
    EXPECT_EQ(s->registered, 0);
    // Starting the monitor marks the node registered, down and pending, and clears the shown
    // entry, which gives "Retrieving...".
    start_status_monitor(printer, statusCallback);
    EXPECT_EQ(s->registered, 1);
    EXPECT_EQ(s->down, 1);
    EXPECT_EQ(s->pending, 1);
    EXPECT_EQ(s->shown, nullptr);
    EXPECT_STREQ(status_text(s).bytes(), "Retrieving...");
    start_status_monitor(printer, statusCallback);  // already registered
    EXPECT_EQ(s->pending, 1);
    // Stopping the monitor clears registered and pending, and with down still set the text returns
    // to "Down".
    stop_status_monitor(printer, statusCallback);
    EXPECT_EQ(s->registered, 0);
    EXPECT_EQ(s->pending, 0);
    EXPECT_STREQ(status_text(s).bytes(), "Down");
    PrinterNode* bare = alloc_printer_node();
    start_status_monitor(bare, statusCallback);  // no status node: nothing
    free_printer_node(bare);
}

}  // namespace

namespace {

TEST_F(StatusTest, StatusStatesChangeErrorFlags)
{
    StatusReport report = {};
    report.kind = 1;
    report.code = 5;
    apply_status_report(printer, &report);  // R5, id 1, no error
    StatusReport info = {};
    info.kind = 3;
    info.blocks = block(10, 8, 2, 1, nullptr);  // IA10L8IS2C1, id 3, no error
    apply_status_report(printer, &info);
    // R5 and IA10L8IS2C1 both have priority 300 and no error, so the primary entry is shown.
    EXPECT_STREQ(status_text(status()).bytes(), "Ready");  // equal priorities: the primary one
    NodeList* shown = create_node_list(0);
    // The list names the printers to be refreshed after the state change.
    append_node_list(shown, create_node_ptr(PRINTER, printer, "p"));
    // The state {3, 1} raises the error flag on every table entry with id 3. Both IA entries have
    // that id, and the table is loaded afresh by the next SetUp.
    StatusState states[] = {{3, 1}};
    set_status_states(states, 1, shown);
    EXPECT_EQ(find_status_entry("IA10L8IS2C1", 15)->error_flag, 1);
    EXPECT_EQ(find_status_entry("IA8L1I3C2", 15)->error_flag, 1);
    // Now an error entry, "Toner low" outranks the non-error R5.
    EXPECT_STREQ(status_text(status()).bytes(), "Toner low");
    EXPECT_EQ(status_severity(status()), 1);
    // The node and its name are freed by hand, since only the printer it points to is owned
    // elsewhere.
    NodePtr* node = pop_node_list(shown);
    free(node->name);
    free_memory(node);
    free_node_list(shown);
}

}  // namespace
