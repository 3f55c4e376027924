// Printer view files (reading, refusing, creating without replacing),
// printer selection (applying, saving, patterns) and the settings pages
// built from tag variables with the values of their changes.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/tags.h"
#include "model/model_hooks.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/settings_menu.h"
#include "model/status.h"
#include "model/tag_values.h"
#include "model/view_files.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/model/support.h"

namespace {

// A missing file reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own temporary home for view files and a fresh printer list. Requests sent to
// the server are captured, and TearDown undoes all of it in reverse order.
class ViewTest : public ::testing::Test {
protected:
    std::string home;
    RequestCapture* capture = nullptr;

    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        printerEvents().clear();
        home = makeTempDir();
        set_view_home_directory(home.c_str());
        create_printer_lists();
        // Created after the lists so that it captures every request the test itself causes.
        capture = new RequestCapture();
    }
    void TearDown() override
    {
        // Deleted first, so the library's socket is closed before the lists and the home directory
        // go.
        delete capture;
        reset_printer_lists();
        setPrinterListDrawn(0);
        set_view_home_directory(nullptr);
        removeTree(home);
    }

    // Makes a printer on a new host record with the next free number and appends its row to the
    // list of all printers. The port is passed as a character, for example '2', which a saved view
    // writes as ":2".
    PrinterNode* listed(const char* dotted, char port)
    {
        PrinterNode* p = create_printer_node(create_host_record(dotted), nextPrinterNumber(),
                                             (unsigned char)port);
        append_node_list(allPrinters(), make_printer_row(p));
        return p;
    }
};

}  // namespace

TEST_F(ViewTest, ReadingViewFiles)
{
    mkdir((home + "/.corvane").c_str(), 0700);
    // The blank line between addresses is skipped, and an empty NICKNAME is accepted.
    writeFile(home + "/.corvane/office",
              "QVprtView\nVER 1.00\nSERVER=mgr.example\nNICKNAME=\n10.0.0.5:2 10.0.0.6\n\n10.0.0.7:9\n");
    std::vector<std::string> addresses;
    std::string server;
    // A bare name is looked up under home/.corvane. The last argument 0 fills the address list.
    EXPECT_EQ(read_view_file("office", &addresses, &server, 0), 1);
    EXPECT_EQ(server, "mgr.example");
    EXPECT_EQ(addresses, (std::vector<std::string>{"10.0.0.5:2", "10.0.0.6", "10.0.0.7:9"}));
    addresses.clear();
    // A full path is read as it is. With 1, only the server is read and addresses stay empty.
    EXPECT_EQ(read_view_file((home + "/.corvane/office").c_str(), &addresses, &server, 1), 1);
    EXPECT_TRUE(addresses.empty());

    struct {
        const char* name;
        const char* text;
    } bad[] = {
        {"extra", "QVprtViewX\nVER 1.00\nSERVER=s\n"},
        {"oldversion", "QVprtView\nVER 1.0\nSERVER=s\n"},
        {"empty", ""},
    };
    for (auto& c : bad) {
        writeFile(home + "/.corvane/" + c.name, c.text);
        clearShownMessages();
        EXPECT_EQ(read_view_file(c.name, &addresses, &server, 0), 0) << c.name;
        ASSERT_EQ(shownMessages().size(), 1u) << c.name;
        EXPECT_EQ(shownMessages()[0].text,
                  std::string("The printer view file, ") + c.name + ", is invalid.\n");
    }
    // A link is never followed.
    symlink((home + "/.corvane/office").c_str(), (home + "/.corvane/linked").c_str());
    // The link points at a valid file, yet reading stops at the open, with an open error rather
    // than the invalid-file message.
    clearShownMessages();
    EXPECT_EQ(read_view_file("linked", &addresses, &server, 0), 0);
    EXPECT_EQ(shownMessages()[0].text,
              "ERROR: Could not open file: " + home + "/.corvane/linked\n");
    // Nor is anything but a regular file read: a FIFO is not waited on, a
    // device not read without end.
    mkfifo((home + "/.corvane/pipe").c_str(), 0600);
    // A FIFO, an endless device and a directory must each fail at once with one open error.
    const std::string others[] = {home + "/.corvane/pipe", "/dev/zero", home + "/.corvane"};
    for (const std::string& other : others) {
        clearShownMessages();
        EXPECT_EQ(read_view_file(other.c_str(), &addresses, &server, 0), 0) << other;
        ASSERT_EQ(shownMessages().size(), 1u) << other;
        EXPECT_EQ(shownMessages()[0].text, "ERROR: Could not open file: " + other + "\n");
    }
}

TEST_F(ViewTest, HomeDirectoryFirstThenTheWorkingDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A separate working directory, so files written there are not also seen in home.
    std::string work = makeTempDir();
    ASSERT_EQ(chdir(work.c_str()), 0);
    mkdir((home + "/.corvane").c_str(), 0700);
    struct {
        const char* name;
        bool inHome, inWork;
        int ok;
        const char* server;
        const char* message;  // null: none
    } cases[] = {
        {"home", true, false, 1, "home-server", nullptr},
        {"work", false, true, 1, "work-server", nullptr},
        {"both", true, true, 1, "home-server", nullptr},
        // Tried in the home directory, then here: the message names the
        // path tried last, once.
        {"none", false, false, 0, "", "ERROR: Could not open file: none\n"},
    };
    for (auto& c : cases) {
        if (c.inHome)
            writeFile(home + "/.corvane/" + c.name, "QVprtView\nVER 1.00\nSERVER=home-server\n");
        if (c.inWork)
            writeFile(work + "/" + c.name, "QVprtView\nVER 1.00\nSERVER=work-server\n");
        clearShownMessages();
        std::string server;
        // "both" must give home-server: the home directory wins whenever the file is there.
        EXPECT_EQ(read_view_file(c.name, nullptr, &server, 1), c.ok) << c.name;
        EXPECT_EQ(server, c.server) << c.name;
        ASSERT_EQ(shownMessages().size(), c.message ? 1u : 0u) << c.name;
        if (c.message)
            EXPECT_EQ(shownMessages()[0].text, c.message);
    }
    ASSERT_EQ(chdir(cwd), 0);
    removeTree(work);
}

TEST_F(ViewTest, SavingAView)
{
    PrinterNode* p[3] = {listed("10.0.0.4", '1'), listed("10.0.0.5", '2'), listed("10.0.0.9", '1')};
    unsigned selection[] = {2, p[2]->number, p[1]->number};
    HostRecord* server = create_host_record("10.1.1.1");
    std::string out = captureStdout([&] { save_printer_view(selection, "office", server); });
    // The first save makes home/.corvane with mode 0700 and says so on standard output.
    EXPECT_EQ(out, "The directory, " + home + "/.corvane/, has been created.\n");
    struct stat st;
    ASSERT_EQ(stat((home + "/.corvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(readAll(home + "/.corvane/office"),
              "QVprtView\nVER 1.00\nSERVER=10.1.1.1\nNICKNAME=\n10.0.0.5:2\n10.0.0.9:1\n");
    EXPECT_EQ(shownMessages().back().text, "The printer view file, office, has been created.\n");

    // An existing file stays as it is.
    clearShownMessages();
    unsigned one[] = {1, p[0]->number};
    out = captureStdout([&] { save_printer_view(one, "office", server); });
    EXPECT_EQ(out, "The file, " + home + "/.corvane/office, already exists\n");
    EXPECT_EQ(shownMessages().back().text,
              "The printer view file, office, has not been created due to permission or other "
              "problems.\n");
    EXPECT_NE(readAll(home + "/.corvane/office").find("10.0.0.9:1"), std::string::npos);
    // Nothing without a name or a selection.
    unsigned none[] = {0};
    clearShownMessages();
    // A count of 0 or an empty name returns without any message.
    save_printer_view(none, "other", server);
    save_printer_view(one, "", server);
    EXPECT_TRUE(shownMessages().empty());
    free_host_record(server);
}

TEST_F(ViewTest, ApplyingSelections)
{
    PrinterNode* p[3] = {listed("10.0.0.4", '1'), listed("10.0.0.5", '2'), listed("10.0.0.9", '1')};
    for (PrinterNode* x : p)
        create_status_node(x);
    unsigned selection[] = {2, p[0]->number, p[2]->number};
    // While the list is not drawn nothing is shown and nothing is sent. The two "3/5" requests
    // checked later both come from the second call, one for each selected printer.
    apply_printer_selection(selection);  // the list is not drawn yet
    EXPECT_EQ(shownPrinters()->last, -1);
    setPrinterListDrawn(1);
    apply_printer_selection(selection);
    EXPECT_EQ(shownPrinters()->last, 1);
    EXPECT_EQ(capture->requests(), (std::vector<std::string>{"3/5", "3/5"}));
    EXPECT_EQ(printerEvents().back(), "3");

    // Kept printers are not registered again; dropped ones are unregistered.
    set_current_printer_id(p[2]->number);
    unsigned next[] = {1, p[0]->number};
    apply_printer_selection(next);
    // p[0] is kept, so only the dropped p[2] sends a request. It was current, so the current
    // printer is cleared to 0, and p[0]'s status node is marked changed.
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"3/6"});
    EXPECT_EQ(current_printer_id(), 0u);
    EXPECT_EQ(get_status_node(p[0])->changed, 1);
}

TEST_F(ViewTest, Patterns)
{
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } names[] = {
        {"lab7", "lab7", true},     {"lab7", "lab77", false},  {"lab*", "lab77", true},
        {"ab*cd", "abXcdY", true},  {"ab*cd", "aXbcd", false}, {"*cd", "xxcd", true},
        {"a**b", "ab", true},       {"*", "", true},           {"Lab*", "lab7", false},
    };
    // The cases show that "*" matches any run, including none, that "a**b" matches "ab", and that
    // matching is case-sensitive.
    for (auto& c : names)
        EXPECT_EQ(match_pattern(split_pattern(c.pattern, false), c.name), c.match)
            << c.pattern << " " << c.name;
    struct {
        const char* pattern;
        unsigned char ip[4];
        bool match;
    } addresses[] = {
        {"10.*.1.5", {10, 20, 1, 5}, true},
        {"10.*.1.5", {10, 20, 1, 6}, false},
        {"10.*", {10, 9, 9, 9}, true},
        {"10..1.5", {10, 7, 1, 5}, true},
        {"11.*", {10, 9, 9, 9}, false},
    };
    for (auto& c : addresses)
        EXPECT_EQ(match_address_pattern(split_pattern(c.pattern, true), c.ip), c.match)
            << c.pattern;

    // The list must be drawn for the selection to show.
    setPrinterListDrawn(1);
    PrinterNode* p = listed("10.20.1.5", '1');
    listed("10.20.1.6", '1');
    select_printers(3, "10.*.1.5");
    ASSERT_EQ(shownPrinters()->last, 0);
    EXPECT_EQ(printer_of(shownPrinters()->items[0]), p);
}

// ---- settings pages -----------------------------------------------------------------------

namespace {

// Every node handed to the first model hook, in order. TearDown frees them.
std::vector<NodePtr*> pushed;
void recordPage(NodePtr* page)
{
    pushed.push_back(page);
}

// Builds the list in the given order by always writing through a pointer to the last next field.
// Each name is strdup'd.
TagListItem* items(std::initializer_list<std::pair<uint32_t, const char*>> entries)
{
    TagListItem* head = nullptr;
    TagListItem** at = &head;
    for (auto& e : entries) {
        *at = static_cast<TagListItem*>(calloc(1, sizeof(TagListItem)));
        **at = TagListItem{e.first, strdup(e.second), nullptr};
        at = &(*at)->next;
    }
    return head;
}

void defineTag(int index, const char* name, uint8_t type, uint8_t access)
{
    TagDef& d = QvTagTable.rows[index];
    d = TagDef{};
    // With sub_command 3, these give the page's help name, "Help_Menu_5.3".
    d.command = 5;
    d.sub_command = 3;
    d.index = uint16_t(index);
    d.name = strdup(name);
    d.description = strdup((std::string("D ") + name).c_str());
    d.type = type;
    d.access = access;
    // The count only grows, so defining a lower index never hides a higher tag.
    if (QvTagTable.count <= index)
        QvTagTable.count = uint16_t(index + 1);
}

// The number goes into the union member of the width the tag's type uses, so the tag must be
// defined first. The dword is cleared first, so a byte or word value leaves no stray high bytes.
TagValue* value(int index, uint32_t number, TagValue* next = nullptr)
{
    TagValue* v = static_cast<TagValue*>(calloc(1, sizeof(TagValue)));
    v->index = uint16_t(index);
    v->value.dword = 0;
    switch (QvTagTable.rows[index].type) {
    case TAG_BYTE: case TAG_ENUM_BYTE: case TAG_MASK_BYTE: case TAG_INDEX_OF_ARRAY:
        v->value.byte = uint8_t(number); break;
    case TAG_INTEGER: case TAG_POSITIVE_INTEGER: case TAG_ENUM_WORD: case TAG_MASK_WORD:
        v->value.word = uint16_t(number); break;
    default: v->value.dword = number; break;
    }
    v->next = next;
    return v;
}

// The text is strdup'd, so the caller's string is not referenced.
TagValue* text(int index, const char* t, TagValue* next = nullptr)
{
    TagValue* v = static_cast<TagValue*>(calloc(1, sizeof(TagValue)));
    v->index = uint16_t(index);
    v->value.text = strdup(t);
    v->next = next;
    return v;
}

// Each test starts from a table of nine tags covering every item kind, with their ranges and entry
// lists. The page group is 3 and no index is chosen.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        pushed.clear();
        // Only the first hook is set, so every page the model pushes lands in pushed.
        SetModelHooks({recordPage, nullptr, nullptr, nullptr});
        // In this mode writable tags become editable items. TearDown restores the default
        // validator mode.
        SetProgramModeForTest(MODE_CHVNTPRT);
        setValidatorOperation(MODE_CHVNTPRT);
        QvTagTable.count = 0;
        defineTag(0, "name", TAG_STRING, TAG_READ_WRITE);
        QvTagTable.rows[0].range.string = {0, 8};
        defineTag(1, "printer_warranty_2", TAG_BYTE, TAG_READ_WRITE);
        defineTag(2, "speed", TAG_ENUM_WORD, TAG_READ_WRITE);
        QvTagTable.rows[2].enum_word = items({{1, "Slow"}, {2, "Fast"}});
        defineTag(3, "protocols", TAG_MASK_BYTE, TAG_READ_WRITE);
        QvTagTable.rows[3].mask_byte = items({{1, "TCP/IP"}, {2, "IPX"}, {3, "MSG#459"}});
        defineTag(4, "ratio", TAG_FLOAT, TAG_READ_ONLY);
        defineTag(5, "tag_error", TAG_STRING, TAG_READ_ONLY);
        defineTag(6, "element", TAG_INDEX_OF_ARRAY, TAG_READ_ONLY);
        defineTag(7, "end", TAG_END_ARRAY, TAG_READ_ONLY);
        defineTag(8, "offset", TAG_INTEGER, TAG_READ_WRITE);
        QvTagTable.rows[8].range.integer = {-10, 10};
        setSettingsGroup(3);
        setSettingsIndex(-1);
    }
    void TearDown() override
    {
        SetModelHooks({});
        for (NodePtr* p : pushed)
            free_node_ptr(p, 0);
        pushed.clear();
        setValidatorOperation(MODE_CORVANE);
        free_tag_table();
    }

    // Hands values to the menu builder as a tag-variable reply and then frees them. The builder
    // must set the reply-arrived flag. Returns null when the last pushed node is not a menu, for
    // example the text row shown for an empty reply.
    MenuNode* page(TagValue* values)
    {
        ReturnInfo r{};
        r.type = QV_TAG_VARS;
        r.tag_vars = values;
        setReplyArrived(0);
        buildSettingsMenu(&r, 0);
        free_tag_values(values);
        EXPECT_EQ(replyArrived(), 1);
        if (pushed.empty() || pushed.back()->kind != MENU)
            return nullptr;
        return static_cast<MenuNode*>(pushed.back()->data);
    }
};

}  // namespace

TEST_F(SettingsTest, ItemsByType)
{
    // Seven values, one per tag kind. "tag_error" is shown as a message instead of becoming an
    // item.
    MenuNode* m = page(text(0, "lp1", value(1, 7, value(2, 2, value(3, 5, value(4, 9, text(5, "Bad value",
                                                      value(8, uint16_t(-3)))))))));
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->tag, "3");
    EXPECT_EQ(m->prompt, nullptr);
    EXPECT_STREQ(m->help, "Help_Menu_5.3");
    EXPECT_STREQ(m->next, "set_menu()");
    ASSERT_EQ(m->no_of_items, 7);
    EXPECT_EQ(m->items[0].kind, STRING);
    EXPECT_STREQ(static_cast<StringNode*>(m->items[0].data)->current, "lp1");
    ASSERT_EQ(m->items[1].kind, NUMBER);
    auto* warranty = static_cast<NumberNode*>(m->items[1].data);
    // The expectations show a byte of 7 shown as 2003, with the byte range 0 to 255 mapped to 1996
    // to 2251.
    EXPECT_EQ(warranty->current, 2003);
    EXPECT_EQ(warranty->minimum, 1996);
    EXPECT_EQ(warranty->maximum, 2251);
    ASSERT_EQ(m->items[2].kind, SCLIST);
    // Value 2 matches the second entry, so the list's zero-based current is 1.
    EXPECT_EQ(static_cast<ListNode*>(m->items[2].data)->current, 1);
    ASSERT_EQ(m->items[3].kind, TEXT_ROW);
    // The mask row joins the names of its matching entries with " | ".
    EXPECT_STREQ(static_cast<TextRow*>(m->items[3].data)->value, "TCP/IP | Printer");
    EXPECT_EQ(m->items[4].kind, EMPTY_NODE);  // Float
    // "tag_error" is a message and takes no place: the Integer follows.
    ASSERT_EQ(m->items[5].kind, NUMBER);
    EXPECT_EQ(static_cast<NumberNode*>(m->items[5].data)->current, -3);
    EXPECT_EQ(shownMessages().back().text, "Bad value");

    // While listing every value is a text row.
    setValidatorOperation(MODE_LSVNTPRT);
    // In listing mode the byte 7 shows as plain "7". The word 9 matches no entry of speed, so its
    // row has no value.
    m = page(text(0, "lp1", value(1, 7, value(2, 9))));
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m->items[i].kind, TEXT_ROW) << i;
    EXPECT_STREQ(static_cast<TextRow*>(m->items[1].data)->value, "7");
    EXPECT_EQ(static_cast<TextRow*>(m->items[2].data)->value, nullptr);  // no entry matches
}

TEST_F(SettingsTest, EmptyAndMarkerOnlyAreas)
{
    // A reply with no values pushes a single text row, not a menu.
    EXPECT_EQ(page(nullptr), nullptr);
    ASSERT_EQ(pushed.back()->kind, TEXT_ROW);
    EXPECT_STREQ(static_cast<TextRow*>(pushed.back()->data)->label, "No information available.");
    // Array markers alone also count as empty. One marker after the end is enough to get a menu,
    // whose first items are the markers.
    EXPECT_EQ(page(value(6, 1, value(7, 0))), nullptr);
    EXPECT_EQ(pushed.back()->kind, TEXT_ROW);
    MenuNode* m = page(value(6, 1, value(7, 0, value(6, 2))));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->items[0].kind, ARRAY_INDEX);
    EXPECT_EQ(m->items[1].kind, ARRAY_END);
}

TEST_F(SettingsTest, ChangedValues)
{
    // The items are marker, "a", marker, "b", end, so index 3 is the second element's string.
    MenuNode* m = page(value(6, 1, text(0, "a", value(6, 2, text(0, "b", value(7, 0))))));
    ASSERT_NE(m, nullptr);
    // With nothing edited, no changed values are returned.
    EXPECT_EQ(collectChangedValues(m), nullptr);
    // Change the second element's text: the first element is left out.
    auto* second = static_cast<StringNode*>(m->items[3].data);
    std::strcpy(second->current, "bb");
    TagValue* changed = collectChangedValues(m);
    std::vector<std::string> got;
    for (TagValue* v = changed; v; v = v->next)
        got.push_back(std::string(QvTagTable.rows[v->index].name.bytes()) +
                      (v->index == 0 ? "=" + std::string(v->value.text.bytes()) : ""));
    // Only the changed string is returned, wrapped in its own element marker and the end marker.
    // The first element's marker and text are left out.
    EXPECT_EQ(got, (std::vector<std::string>{"element", "name=bb", "end"}));
    // The leading marker carries the second element's index, 2.
    EXPECT_EQ(changed->value.byte, 2);
    free_tag_values(changed);
}
