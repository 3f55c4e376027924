// Definition databases: the reader's skip rules and limits, the node dump's
// exact text, and the compiler (worked example, round trip of every block
// type, refusals).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/compile/ddbc/ddbc_core.h"
#include "model/read_nodes.h"
#include "model/trace.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

namespace {

// Builds .b bytes by hand, independently of the compiler.
struct Db {
    // Holds the database image. Each helper appends to it, so the order of calls is the order of
    // blocks in the file.
    std::string bytes;
    // Appends v as four bytes, least significant first. Negative values wrap through uint32_t, so
    // -7 is written as F9 FF FF FF.
    Db& i32(long v)
    {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char(u >> (8 * i)));
        return *this;
    }
    // Writes a string area as its byte length, then its string count, then each string followed by
    // "$$$". A declared count of zero or more replaces the real count, so cases can state a count
    // that disagrees with the strings.
    Db& strings(const std::vector<std::string>& s, long declared = -1)
    {
        std::string area;
        for (auto& t : s)
            area += t + "$$$";
        // For {"a", "tcp"} the area is "a$$$tcp$$$", so the words written are 10 and 2.
        i32(long(area.size())).i32(declared < 0 ? long(s.size()) : declared);
        bytes += area;
        return *this;
    }
    // A block is laid out as a type word, then a string area, then any trailing 32-bit integers.
    Db& block(int type, const std::vector<std::string>& s, const std::vector<long>& ints = {})
    {
        i32(type).strings(s);
        for (long v : ints)
            i32(v);
        return *this;
    }
    Db& ddd(const std::string& tag, const std::string& transport = "tcp")
    {
        return block(6, {tag, transport});
    }
    Db& str(const std::string& tag, const std::string& dflt = "d", long max = 10)
    {
        // The tag is the second string and the default the sixth; the trailing words are 0 and the
        // maximum length.
        return block(1, {"Title", tag, "Desc", "Help", "", dflt, "", "", "", ""}, {0, max});
    }
    Db& menu(const std::string& tag, const std::vector<std::string>& items, long count = -1)
    {
        // Unlike the other blocks, a menu's item names follow in a second string area after its
        // count word. A non-negative count lets a case state a count that differs from the names.
        block(4, {"Label", tag, "", "h", ""}, {count < 0 ? long(items.size()) : count});
        return strings(items);
    }
    Db& list(const std::string& tag, long count, long dflt = 0)
    {
        // A list block carries only its default index and item count; its items must follow as
        // separate blocks, which item() writes.
        return block(2, {"L", tag, "D", "H"}, {dflt, count});
    }
    Db& item(const std::string& label, int type = 5)
    {
        // The five strings are the label, description, value, printer code and next pointer, in
        // the order set_list_item takes them.
        return block(type, {label, "d", "v", "pc", "next"});
    }
};

// Each test starts with DebugLevel 0 and a fresh temporary directory. TearDown clears DebugLevel
// again, so a failing trace test does not leave tracing on for the next one.
struct ReaderTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        NLSFillTable();
        DebugLevel = 0;
        dir = makeTempDir();
    }
    void TearDown() override
    {
        DebugLevel = 0;
        removeTree(dir);
    }
    // Loads bytes from a file; stdout and stderr are captured.
    NodePtr* load(const std::string& bytes, std::string* err = nullptr, std::string* out = nullptr)
    {
        // Every load overwrites the same file, so only one database exists at a time.
        std::string path = dir + "/db.b";
        writeFile(path, bytes);
        NodePtr* top = nullptr;
        // The stderr capture has to start before the read and be collected after it, while stdout
        // is captured around the call itself.
        testing::internal::CaptureStderr();
        std::string printed = captureStdout([&] { top = read_node_file(path.c_str()); });
        std::string errors = testing::internal::GetCapturedStderr();
        if (err)
            *err = errors;
        if (out)
            *out = printed;
        return top;
    }
};

// The reader's result wraps every loaded block in one MenuNode held in data; the cast relies on
// that.
MenuNode* topMenu(NodePtr* top)
{
    return static_cast<MenuNode*>(top->data);
}

std::vector<std::string> itemNames(NodePtr* top)
{
    // A null result gives an empty vector, which is how the cases below express "nothing loaded".
    std::vector<std::string> names;
    if (top)
        for (int i = 0; i < topMenu(top)->no_of_items; ++i)
            names.push_back(topMenu(top)->items[i].name);
    return names;
}

// This is the expected compiler output for the source in the next test, written as literal bytes.
const char workedExample[] =
    "\x06\x00\x00\x00\x0c\x00\x00\x00\x02\x00\x00\x00net$$$tcp$$$"
    "\x04\x00\x00\x00\x16\x00\x00\x00\x05\x00\x00\x00Pick$$$m1$$$$$$h$$$$$$"
    "\x01\x00\x00\x00\x06\x00\x00\x00\x01\x00\x00\x00net$$$";

TEST_F(ReaderTest, WorkedExampleCompilesAndLoads)
{
    // sizeof counts the literal's terminating NUL, hence the -1. Building the string with an
    // explicit length keeps the embedded zero bytes, which would otherwise end it.
    std::string expected(workedExample, sizeof workedExample - 1);
    ASSERT_EQ(expected.size(), 24u + 52u);
    std::string bytes, errors;
    // The source has a trailing "#" comment and a blank line between blocks; both must leave the
    // bytes unchanged.
    ASSERT_TRUE(ddbc::compile("ddd net\n  transport \"tcp\"\nend\n\n"
                              "menu m1  # one item\n  label \"Pick\"\n  help \"h\"\n  items net\nend\n",
                              "example.src", bytes, errors))
        << errors;
    EXPECT_EQ(bytes, expected);

    NodePtr* top = load(bytes);
    ASSERT_NE(top, nullptr);
    // The wrapping top menu carries fixed texts rather than anything from the file.
    EXPECT_STREQ(top->name, "The Top Menu");
    MenuNode* m = topMenu(top);
    EXPECT_STREQ(m->label, "wow");
    EXPECT_STREQ(m->tag, "we");
    EXPECT_STREQ(m->prompt, "did");
    EXPECT_STREQ(m->help, "it!");
    EXPECT_STREQ(m->next, "Really?");
    // The items keep file order, with the ddd block before the menu that names it.
    EXPECT_EQ(itemNames(top), (std::vector<std::string>{"net", "m1"}));
    EXPECT_EQ(m->items[0].kind, DDD);
    auto* menu = static_cast<MenuNode*>(m->items[1].data);
    EXPECT_STREQ(menu->label, "Pick");
    EXPECT_STREQ(menu->prompt, "");
    EXPECT_STREQ(menu->help, "h");
    // The pointers are equal, so the menu's item resolves to the node already loaded for "net"
    // rather than to a second node.
    EXPECT_EQ(menu->items[0].data, m->items[0].data);  // shared record
    free_node_file(top);
}

// A block the reader refuses is dropped and reading goes on with the next block. A file from which
// nothing loads gives a null result.
TEST_F(ReaderTest, SkipRules)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;  // empty: null result
    };
    // Cutting 5 bytes ends the file inside the second block's string area, so only "a" survives.
    std::string truncated = Db().ddd("a").ddd("b").bytes;
    truncated.resize(truncated.size() - 5);
    // A menu loads only when each item names a tag loaded earlier, and matching is case-sensitive.
    // That is why "menu before its item" and "name differs in case" keep only "a".
    std::vector<Case> cases = {
        {"empty file", "", {}},
        {"no block loads", Db().menu("m", {"x"}).bytes, {}},
        {"menu of no items", Db().menu("m", {}).ddd("a").bytes, {"a"}},
        {"list of no items", Db().list("l", 0).ddd("a").bytes, {"a"}},
        {"one string", Db().str("s").bytes, {"s"}},
        {"menu before its item", Db().menu("m", {"a"}).ddd("a").bytes, {"a"}},
        {"menu after its item", Db().ddd("a").menu("m", {"a"}).bytes, {"a", "m"}},
        {"list item of type 6", Db().list("l", 1).item("x", 6).ddd("a").bytes, {"a"}},
        {"list with items", Db().list("l", 2, 1).item("x").item("y").bytes, {"l"}},
        {"bad number", Db().block(3, {"T", "n", "D", "H", "", "", ""}, {0, 0, 1, 100, 0})
                           .ddd("a").bytes, {"a"}},
        {"ends inside a block", truncated, {"a"}},
        {"same tag twice", Db().ddd("a", "one").ddd("a", "two").menu("m", {"a"}).bytes,
         {"a", "a", "m"}},
        {"name differs in case", Db().ddd("a").menu("m", {"A"}).bytes, {"a"}},
        {"unknown and stray words", Db().i32(99).i32(5).i32(0).ddd("a").i32(-7).bytes, {"a"}},
    };
    // The extra checks below run only for the named cases that load something.
    for (auto& c : cases) {
        NodePtr* top = load(c.bytes);
        EXPECT_EQ(itemNames(top), c.names) << c.what;
        if (top && std::string(c.what) == "same tag twice") {
            MenuNode* m = topMenu(top);
            auto* menu = static_cast<MenuNode*>(m->items[2].data);
            // With the tag "a" loaded twice, the menu's item resolves to the first "a".
            EXPECT_EQ(menu->items[0].data, m->items[0].data);
        }
        if (top && std::string(c.what) == "one string") {
            auto* s = static_cast<StringNode*>(topMenu(top)->items[0].data);
            EXPECT_EQ(topMenu(top)->items[0].kind, STRING);
            EXPECT_STREQ(s->current, "d");
        }
        if (top && std::string(c.what) == "list with items") {
            auto* l = static_cast<ListNode*>(topMenu(top)->items[0].data);
            // The list's default index 1 becomes current, and its second item keeps the strings
            // written by item().
            EXPECT_EQ(l->current, 1);
            EXPECT_STREQ(l->items[1].label, "y");
            EXPECT_STREQ(l->items[1].next_ptr, "next");
        }
        free_node_file(top);
    }
}

// The refusal of a number block is reported on stdout, not stderr, as this exact line.
TEST_F(ReaderTest, RefusedNumberPrintsItsLine)
{
    std::string out;
    NodePtr* top = load(Db().block(3, {"T", "n", "D", "H", "", "", ""}, {0, 0, 1, 100, 0})
                            .ddd("a").bytes, nullptr, &out);
    EXPECT_EQ(out, "Error: Default value is out of range.\n");
    free_node_file(top);
}

TEST_F(ReaderTest, StringAreaSplitting)
{
    Db db;
    // The area holds ten "$$$"-terminated strings: "abc", "", "x" and seven empty ones, matching
    // the declared count of 10. The run "$$$$$$" must split into two separators with an empty
    // string between them.
    std::string area = "abc$$$$$$x$$$";
    for (int i = 0; i < 7; ++i)
        area += "$$$";
    db.i32(1).i32(long(area.size())).i32(10);
    db.bytes += area;
    // These are the two trailing words of a string block, 0 and a maximum length of 10.
    db.i32(0).i32(10);
    NodePtr* top = load(db.bytes);
    ASSERT_NE(top, nullptr);
    auto* s = static_cast<StringNode*>(topMenu(top)->items[0].data);
    EXPECT_STREQ(s->title, "abc");
    // The tag is the empty string between the first two separators.
    EXPECT_STREQ(s->tag, "");
    EXPECT_STREQ(s->description, "x");
    free_node_file(top);

    char text[] = "ab$$$cd";
    // cut_block_string returns the text before the first "$$$" and null when there is no
    // separator.
    EXPECT_STREQ(cut_block_string(text), "ab");
    char none[] = "abcd";
    EXPECT_EQ(cut_block_string(none), nullptr);
}

TEST_F(ReaderTest, LimitsAreChecked)
{
    // 201 blocks exceed the 200-node limit, so the whole file is refused; exactly 200 all load.
    Db many;
    for (int i = 0; i < 201; ++i)
        many.ddd("d" + std::to_string(i));
    Db exactly;
    for (int i = 0; i < 200; ++i)
        exactly.ddd("d" + std::to_string(i));
    std::vector<std::string> names101;
    Db items;
    // 101 ddd blocks give the menu one item over its limit of 100. The menu is dropped, while the
    // 101 blocks and "z" remain, giving 102 names.
    for (int i = 0; i < 101; ++i) {
        names101.push_back("d" + std::to_string(i));
        items.ddd(names101.back());
    }
    Db pastEnd;
    // A string area of 1000 bytes runs past the end of this file, so nothing loads.
    pastEnd.i32(6).i32(1000).i32(2);
    pastEnd.bytes += "a$$$b$$$";
    Db negative;
    // The -4 length is refused, yet the following "a" still loads.
    negative.i32(6).i32(-4).i32(2).ddd("a");
    Db tooManyStrings;
    tooManyStrings.i32(6).strings({"a", "b"}, 101).ddd("c");
    Db shortArea;
    // The area states 2 strings but holds one, so this block is dropped and "c" loads.
    shortArea.i32(6).strings({"onlyone"}, 2).ddd("c");
    // A list of 101 items is refused; only the trailing "after" block is kept.
    Db list101 = Db().list("l", 101);
    for (int i = 0; i < 101; ++i)
        list101.item("x");
    list101.ddd("after");

    // Each case gives the expected number of names and a fragment that stderr must contain. A null
    // fragment skips the stderr check.
    struct {
        const char* what;
        std::string bytes;
        size_t count;        // items of the result (0: null)
        const char* stderrText;
    } cases[] = {
        {"201 nodes", many.bytes, 0, "More than 200 nodes in ["},
        {"200 nodes", exactly.bytes, 200, nullptr},
        {"menu of 101 items", Db(items).menu("m", names101).ddd("z").bytes, 102,
         "more than 100"},
        {"string area past the end", pastEnd.bytes, 0, "string area runs past the end"},
        {"negative string area", negative.bytes, 1, "string area runs past the end"},
        {"more than 100 strings", tooManyStrings.bytes, 1, "more than 100 strings"},
        {"area shorter than its count", shortArea.bytes, 1, "shorter than its count"},
        {"list of 101 items", list101.bytes, 1, "more than 100 items in a list"},
        {"default item outside", Db().list("l", 1, 1).item("x").ddd("a").bytes, 1,
         "default item outside the list"},
        {"huge maximum length", Db().str("s", "d", 0x7fffffff).ddd("a").bytes, 1,
         "maximum length of a field out of bounds"},
    };
    for (auto& c : cases) {
        std::string err;
        NodePtr* top = load(c.bytes, &err);
        // Each database file is checked by its name count; a null result counts as 0.
        EXPECT_EQ(itemNames(top).size(), c.count) << c.what;
        if (c.stderrText)
            EXPECT_NE(err.find(c.stderrText), std::string::npos) << c.what << ": " << err;
        free_node_file(top);
    }
}

// The missing-file text is matched exactly, including its line breaks and the repeated path.
TEST_F(ReaderTest, MissingFileMessage)
{
    std::string path = dir + "/missing.b";
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_node_file(path.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR !! \nAn error has occurred while trying to read : " + path +
                  "\nCan't open [ " + path + " ] for reading.\n");
    FILE* empty = tmpfile();
    int value = 0;
    testing::internal::CaptureStderr();
    // An empty stream makes read_int return -1. Its message ends without a newline.
    EXPECT_EQ(read_int(empty, &value), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "manage_binary: read_int(): \nread failed on:  0");
    fclose(empty);
}

// Setting bit 0x04 of DebugLevel sends reader trace lines to ModelTraceFile and prints the loaded
// menu on stdout.
TEST_F(ReaderTest, TracesUnderBit4)
{
    FILE* trace = tmpfile();
    ModelTraceFile = trace;
    DebugLevel = 0x04;
    std::string out;
    // The trace lines below are matched as fragments anywhere in the text, not in order.
    NodePtr* top = load(Db().ddd("a").menu("m", {"a"}).bytes, nullptr, &out);
    // The trace pointer is cleared before the file is closed, so later output cannot reach a
    // closed stream.
    ModelTraceFile = nullptr;
    DebugLevel = 0;
    // Writing left the position at the end, so it is reset before the text is read back.
    rewind(trace);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, trace)) > 0)
        text.append(buffer, n);
    fclose(trace);
    // After the ddd block's type, length and count words (3 × 4 bytes) the seek pointer is 12. Its
    // area "a$$$tcp$$$" is 10 bytes of 2 strings.
    for (const char* line :
         {"read_nodes: read_node_ptr()\n", "\tNode type = DDD\n", "read_nodes: read_ddd_node()\n",
          "current seek pointer = 12\n", "no_of_strings = 2\n", "total_strings_len = 10\n",
          "\tNode type = MENU\n", "node_list[0] = a\n", "Found a match\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(out.find("Printing -------  MENU NODE ---------------\n"), std::string::npos);
    free_node_file(top);
}

// The dumps are compared character for character, including tabs and the space before each
// newline.
TEST_F(ReaderTest, DumpFormats)
{
    // The include set is passed before the exclude set, while the dump below prints the exclude
    // line first. The prompt line shows the description text.
    StringNode* s = create_string_node("Title", "Desc", "tag", "Help", "nxt", "abc", 2, "xy",
                                       "z", 8, "v()", "pc");
    EXPECT_EQ(captureStdout([&] { print_string_node(s); }),
              "Printing -------  STRING NODE ---------------\n"
              "title\t\t\t:Title \n"
              "tag\t\t\t:tag \n"
              "description\t\t:Desc \n"
              "help\t\t\t:Help \n"
              "prompt\t\t\t:Desc \n"
              "valid Type\t\t:2 \n"
              "default string\t\t:abc \n"
              "excludeCharSet\t\t:z \n"
              "includeCharSet\t\t:xy \n"
              "Maximum Length\t\t:8 \n"
              "validation Function\t:v() \n"
              "p_code \t\t\t:pc \n"
              "Next Node Ptr\t\t:nxt \n");
    // The next pointer is null here, and the number dump prints no next line.
    NumberNode* n = create_number_node("T", "D", "num", "H", nullptr, 5, 1, -2, 99, "nv()",
                                       "code", 3);
    EXPECT_EQ(captureStdout([&] { print_number_node(n); }),
              "Printing -------  NUMBER NODE ---------------\n"
              "title\t\t\t:T \n"
              "tag\t\t\t:num \n"
              "description\t\t:D \n"
              "help\t\t\t:H \n"
              "Default Number\t\t:5 \n"
              "decimal Place\t\t:1 \n"
              "Mim Range\t\t:-2 \n"
              "Max Range\t\t:99 \n"
              "Number Type\t\t:3 \n"
              "Validation Function\t:nv() \n"
              "Printer Code\t\t:code \n");
    // The pdd strings are strdup copies that the test does not free on its own. Each special char
    // is printed both as a character and as its integer, so 66 appears as B.
    PddNode* p = create_pdd_node(strdup("ps"), strdup("a,b"), strdup("third"), strdup("mode"),
                                 strdup("end"), strdup("s1"), strdup("s2"), strdup("s3"), 'A', 66,
                                 '!');
    EXPECT_EQ(captureStdout([&] { print_pdd_node(p); }),
              "Printing -------  PDD NODE ---------------\n"
              "tag\t\t\t:ps \n"
              "Initializaiton Sequence :a,b \n"
              "Initializaiton Mode \t:mode \n"
              "End String              :end \n"
              "string1                 :s1 \n"
              "string2                 :s2 \n"
              "string3                 :s3 \n"
              "special char1   :A     special char1 (int) 65\n"
              "special char2   :B     special char2 (int) 66\n"
              "special char3   :!     special char3 (int) 33\n");
    DddNode* d = create_ddd_node("net", "tcp");
    EXPECT_EQ(captureStdout([&] { print_ddd_node(d); }),
              "Printing -------  DDD NODE ---------------\n"
              "tag\t\t\t:net \n"
              "Transport \t\t:tcp \n");
    // The list is created with default index 0 and one slot, which set_list_item then fills.
    ListNode* l = create_list_node("L", "D", "lt", "H", 0, 1);
    set_list_item(l, 0, "il", "id", "iv", "ipc", "inext");
    const std::string listDump =
        "Printing -------  SCLIST NODE ---------------\n"
        "label\t\t\t:L \n"
        "tag\t\t\t:lt \n"
        "description\t\t:D \n"
        "help\t\t\t:H \n"
        "defaultItem\t\t:0 \n"
        "no_of_items\t\t:1 \n"
        "\tPrinting -------  SCLIST STRUCTURE ---------------\n"
        "\tlabel\t\t\t:il \n"
        "\tvalue\t\t\t:iv \n"
        "\tprinter_code\t\t:ipc \n"
        "\tdescription\t\t:id \n"
        "\tnext_ptr\t\t:inext \n";
    EXPECT_EQ(captureStdout([&] { print_list_node(l); }), listDump);

    // The menu is created with three empty item slots, filled in place by set_menu_item.
    MenuNode* m = create_menu_node("ML", "mt", "MP", "MH", "MN", 3, nullptr);
    set_menu_item(m, 0, "lt", SCLIST, l);
    set_menu_item(m, 1, "net", DDD, d);
    set_menu_item(m, 2, "num", NUMBER, n);
    const std::string head =
        "Printing -------  MENU NODE ---------------\n"
        "label\t\t\t:ML \n"
        "tag\t\t\t:mt \n"
        "prompt\t\t\t:MP \n"
        "help\t\t\t:MH \n"
        "no_of_items\t\t:3 \n"
        "Next Ptr\t\t:MN \n";
    // With flag 1, each item is listed as a kind number and name only; the DDD item shows as value
    // 9 and Unknown.
    EXPECT_EQ(captureStdout([&] { print_menu_node(m, 1); }),
              head + "value is = 3\n\tSCLIST\tlt\n" + "value is = 9\n\tUnknown\tnet\n" +
                  "value is = 6\n\tNUMBER\tnum\n");
    std::string full = captureStdout([&] { print_menu_node(m, 0); });
    // With flag 0, the header is followed by each item's full dump. rfind at position 0 serves as
    // a prefix check.
    EXPECT_EQ(full.rfind(head + listDump + "Printing -------  DDD NODE", 0), 0u);

    // A NodePtr is built in order from its name, kind and data.
    NodePtr node = {const_cast<char*>("pdd"), PDD, p};
    NodePtr named = {const_cast<char*>("net"), DDD, d};
    NodePtr* pair[] = {&node, &named};
    EXPECT_EQ(captureStdout([&] { print_block_names(pair, 2); }),
              "Parsed Node Block # 0 = pdd\nParsed Node Block # 1 = net\n");
    // print_node_ptr with flag 1 gives the same text as the kind's own printer.
    EXPECT_EQ(captureStdout([&] { print_node_ptr(&node, 1); }),
              captureStdout([&] { print_pdd_node(p); }));

    // The dumps of several nodes: each node (the trace naming it under bit
    // 4), the MENU nodes alone, and the block names into the trace file.
    FILE* trace = tmpfile();
    ModelTraceFile = trace;
    DebugLevel = 0x04;
    std::string one = captureStdout([&] { print_node_ptr(&node, 1); }) +
                      captureStdout([&] { print_node_ptr(&named, 1); });
    // Under bit 4, dumping several nodes at once must print exactly what the single dumps print
    // one after another.
    EXPECT_EQ(captureStdout([&] { print_node_ptrs(pair, 2, 1); }), one);
    NodePtr menuNode = {const_cast<char*>("m"), MENU, m};
    // The array ends in nullptr, and only the MENU entry is printed from it.
    NodePtr* nodes[] = {&node, &menuNode, &named, nullptr};
    EXPECT_EQ(captureStdout([&] { print_menu_nodes(nodes, 1); }),
              captureStdout([&] { print_menu_node(m, 1); }));
    // Buffered output is flushed first so that ftell counts everything written so far; the part
    // after `before` then belongs to trace_block_names alone.
    std::fflush(trace);
    long before = std::ftell(trace);
    trace_block_names(pair, 2);
    ModelTraceFile = nullptr;
    DebugLevel = 0;
    std::string traced(size_t(std::ftell(trace) - before), '\0');
    std::fseek(trace, before, SEEK_SET);
    ASSERT_EQ(std::fread(traced.data(), 1, traced.size(), trace), traced.size());
    // Everything before `before` was written by the earlier bit-4 dumps, and it is read separately
    // to find the NODE PTR headers.
    std::rewind(trace);
    std::string all(size_t(before), '\0');
    ASSERT_EQ(std::fread(all.data(), 1, all.size(), trace), all.size());
    std::fclose(trace);
    EXPECT_EQ(traced, "Parsed Node Block # 0 = pdd\nParsed Node Block # 1 = net\n");
    EXPECT_NE(all.find("______ NODE PTR #0\n"), std::string::npos);
    EXPECT_NE(all.find("______ NODE PTR #1\n"), std::string::npos);
    // l, d and n sit in the menu and are not freed on their own, so freeing the menu with flag 1
    // is relied on to release them. s and p were never menu items.
    free_menu_node(m, 1);
    free_string_node(s);
    free_pdd_node(p);
}

// Every block type: compiled from source, read, dumped, and compared with the
// dump of the same node built directly.
TEST_F(ReaderTest, EveryBlockTypeRoundTrips)
{
    // Only the first version of this source is refused; a copy with one string changed compiles
    // and is read back, dumped and compared.
    const char* source = R"SRC(# every block type
string name
  title "Name"
  description "Queue name"
  help "Help_name"
  next "valid_next()"
  default "lp0"
  exclude ":|"
  include "_-"
  validation "valid_queue_name()"
  p_code "MSG#0424"
  valid_type 3
  max_length 14
end
number copies
  title "Copies"
  description "Number of copies"
  help "Help_copies"
  next "copies_next"
  printer_code "PC"
  validation "valid_copies()"
  default 1
  decimal_places 0
  minimum 1
  maximum 999
  number_type 2
end
list speed
  label "Speed"
  description "Line speed"
  help "Help_speed"
  default_item 1
  item
    label "9600"
    description "slow"
    value "9600"
    printer_code ""
    next "after_speed"
  end
  item
    label "19200"
    value "19200"
    printer_code "Y"
  end
end
ddd net
  transport "tcp\tip"
end
pdd ps
  init_sequence "duplex,tray"
  third "x"
  init_mode "\e%-12345X"
  end_string "\x04"
  string1 "a"
  string2 "b \"quoted\""
  string3 "c"
  special1 '@'
  special2 10
  special3 -1
end
menu top
  label "Top"
  prompt "Pick one"
  help "Help_top"
  next "top_next()"
  items name copies
  items speed net ps
end
)SRC";
    std::string bytes, errors;
    bool compiled = ddbc::compile(source, "all.src", bytes, errors);
    // "\x04" is no escape of the source syntax.
    EXPECT_FALSE(compiled);
    // The compiler reports which escape it rejects.
    EXPECT_NE(errors.find("unknown escape \\x"), std::string::npos) << errors;
    std::string fixed(source);
    // The six characters replaced are the quoted "\x04", including both quotes.
    fixed.replace(fixed.find("\"\\x04\""), 6, "\"EOJ\"");
    ASSERT_TRUE(ddbc::compile(fixed, "all.src", bytes, errors)) << errors;

    NodePtr* top = load(bytes);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(itemNames(top),
              (std::vector<std::string>{"name", "copies", "speed", "net", "ps", "top"}));

    // The second item has no description or next pointer in the source, so both are built as empty
    // strings.
    ListNode* speed = create_list_node("Speed", "Line speed", "speed", "Help_speed", 1, 2);
    set_list_item(speed, 0, "9600", "slow", "9600", "", "after_speed");
    set_list_item(speed, 1, "19200", "", "19200", "Y", "");
    // The strings are decoded as the source means them: "\t" becomes a tab, "\e" becomes 033, and
    // \" becomes a plain quote.
    std::vector<NodePtr> expected = {
        {const_cast<char*>("name"), STRING,
         create_string_node("Name", "Queue name", "name", "Help_name", "valid_next()", "lp0", 3,
                            "_-", ":|", 14, "valid_queue_name()", "MSG#0424")},
        {const_cast<char*>("copies"), NUMBER,
         create_number_node("Copies", "Number of copies", "copies", "Help_copies", "copies_next",
                            1, 0, 1, 999, "valid_copies()", "PC", 2)},
        {const_cast<char*>("speed"), SCLIST, speed},
        {const_cast<char*>("net"), DDD, create_ddd_node("net", "tcp\tip")},
        {const_cast<char*>("ps"), PDD,
         create_pdd_node(strdup("ps"), strdup("duplex,tray"), strdup("x"), strdup("\033%-12345X"),
                         strdup("EOJ"), strdup("a"), strdup("b \"quoted\""), strdup("c"), '@',
                         10, -1)},
    };
    // The two "items" lines in the source join into one list of five, which this menu mirrors.
    MenuNode* menu = create_menu_node("Top", "top", "Pick one", "Help_top", "top_next()", 5,
                                      nullptr);
    for (int i = 0; i < 5; ++i)
        set_menu_item(menu, i, expected[i].name, expected[i].kind, expected[i].data);
    expected.push_back({const_cast<char*>("top"), MENU, menu});

    MenuNode* read = topMenu(top);
    // Each read node must dump exactly like its directly built twin. The empty check keeps two
    // silent printers from passing.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read->items[i].kind, expected[i].kind);
        std::string got = captureStdout([&] { print_node_ptr(&read->items[i], 0); });
        std::string want = captureStdout([&] { print_node_ptr(&expected[i], 0); });
        EXPECT_EQ(got, want) << expected[i].name;
        EXPECT_FALSE(got.empty());
    }
    auto* pdd = static_cast<PddNode*>(read->items[4].data);
    // The pdd dump leaves out this field, so it is compared directly.
    EXPECT_STREQ(pdd->third, "x");  // not dumped, still read
    free_menu_node(menu, 1);
    free_node_file(top);
}

TEST_F(ReaderTest, CompilerRefusals)
{
    // Each compiler error begins with the source name and a line number. A block without "end" is
    // reported at the line where the block starts.
    struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"", "src:1: no blocks"},
        {"widget w\nend\n", "src:1: unknown block \"widget\""},
        {"ddd a\n transport \"t\"\n", "src:1: \"ddd\" block without its \"end\""},
        {"ddd a\n transport \"open\nend\n", "src:2: string without its closing quote"},
        {"ddd a\n transport t\nend\n", "src:2: \"transport\" takes a quoted text"},
        {"ddd a\n colour \"t\"\nend\n", "src:2: unknown field \"colour\" in a ddd block"},
        {"ddd a\n transport \"a$$$b\"\nend\n", "src:1: \"transport\" holds \"$$$\""},
        {"ddd a\nend\nddd a\nend\n", "src:3: tag \"a\" defined twice"},
        {"menu m\n items x\nend\nddd x\nend\n", "src:1: menu item \"x\" is not the tag of an "
                                                "earlier block"},
        {"menu m\nend\n", "src:1: a menu holds 1 to 100 items"},
        {"list l\nend\n", "src:1: a list holds 1 to 100 items"},
        {"list l\n default_item 1\n item\n end\nend\n", "default_item is not the index"},
        {"string s\n default \"abcd\"\n max_length 3\nend\n", "the default is longer"},
        {"string s\n include \"ab\"\n exclude \"b\"\n max_length 3\nend\n",
         "include and exclude share characters"},
        {"number n\n minimum 5\n maximum 1\n default 3\nend\n", "minimum is greater"},
        {"number n\n maximum 9\n default 10\nend\n", "default lies outside"},
        {"number n\n maximum 99999999999\nend\n", "takes a 32-bit number"},
        {"ddd a\n transport \"x\"\n transport \"y\"\nend\n", "\"transport\" given twice"},
        {"item\nend\n", "unknown block \"item\""},
    };
    // Every case must both fail and give the stated text, which is searched for anywhere in the
    // errors.
    for (auto& c : cases) {
        std::string bytes, errors;
        EXPECT_FALSE(ddbc::compile(c.source, "src", bytes, errors)) << c.source;
        EXPECT_NE(errors.find(c.error), std::string::npos) << c.source << " -> " << errors;
    }
    std::string big, bytes, errors;
    for (int i = 0; i < 201; ++i)
        big += "ddd d" + std::to_string(i) + "\nend\n";
    EXPECT_FALSE(ddbc::compile(big, "src", bytes, errors));
    EXPECT_NE(errors.find("src:401: a database holds at most 200 blocks"), std::string::npos);
}

}  // namespace
