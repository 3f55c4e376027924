// Printer records, printer lists and the server callbacks: ports and
// addresses, host matching, adding and sorting printers, the printer-list
// line, the printer-entry and status steps, the error table with its
// bounded retries, removal, and the loading time-out rule.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/qv_internal.h"
#include "client/status_report.h"
#include "model/gengui.h"
#include "model/hosts.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"
#include "tests/unit/character_set.h"
#include "tests/unit/model/support.h"

namespace {

// A line a printer's name could write into a message of its own.
const std::string kFakeLine = "WARNING: Corvane server restarted; printer list not current.";

// name <-> address of the fake resolver; 10.0.0.66 holds a line feed, and
// 10.0.0.67 the same name typed with its written-out form.
const std::map<std::string, std::string> kHosts = {
    {"lab7.example.com", "10.0.0.7"}, {"lab8.example.com", "10.0.0.8"},
    {"a", "10.0.1.1"},                {"a.b.c", "10.0.1.2"},
    {"zeta", "10.0.0.9"},             {"x1\n" + kFakeLine, "10.0.0.66"},
    {"x1\\x0a" + kFakeLine, "10.0.0.67"},
};

// Builds a resolver answer in static storage, so each call overwrites the entry the previous call
// returned, and that pointer holds only until the next call. The name is copied with snprintf into
// a 256-byte buffer, so a longer name is cut to 255 bytes. The address is kept as four bytes in
// network order, the form inet_pton gives.
struct hostent* entryFor(const std::string& name, const std::string& address)
{
    // The address list must end in a null pointer. It is static, like the bytes it points to,
    // because the hostent handed out refers to both after the function returns.
    static char bytes[4];
    static char* list[] = {bytes, nullptr};
    static char nameBuffer[256];
    static struct hostent entry;
    inet_pton(AF_INET, address.c_str(), bytes);
    std::snprintf(nameBuffer, sizeof nameBuffer, "%s", name.c_str());
    // The fields go in hostent's order: name, aliases, address family, address length of four
    // bytes, and the address list.
    entry = {nameBuffer, nullptr, AF_INET, 4, list};
    return &entry;
}

// Reverse lookup for the fake resolver. The address arrives as four bytes in network order, is
// written in dotted form and compared with each address in the table. The first name in map order
// whose address matches is copied, cut to size, and 0 is returned; an address not in the table
// gives -1. Each address in the table belongs to one name only, so the map order never has to
// choose between two.
int byAddress(uint32_t address, char* name, size_t size)
{
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, dotted, sizeof dotted);
    for (auto& [n, a] : kHosts)
        if (a == dotted) {
            std::snprintf(name, size, "%s", n.c_str());
            return 0;
        }
    return -1;
}

// Forward lookup. Only the bare name lab7 is widened to its full name, so tests can add a printer
// by its short name and still see the full name in messages. Every other name must equal a table
// key exactly, so "a" never resolves to "a.b.c", and an unknown name gives null.
struct hostent* byName(const char* name)
{
    std::string n = name;
    if (n == "lab7")
        n = "lab7.example.com";
    auto it = kHosts.find(n);
    return it == kHosts.end() ? nullptr : entryFor(it->first, it->second);
}

// The default text "trouble" is the one the error-table messages end with.
ReturnInfo errorReply(uint16_t code, const char* text = "trouble")
{
    ReturnInfo r{};
    r.type = QV_ERROR;
    r.error.code = code;
    r.error.text = text;
    return r;
}

// Builds a printer-entry answer whose address carries the port as a single character. Only the
// address, port, model, adapter type, feature bits and name vary; the description and community
// strings are fixed, and the name defaults to empty.
ReturnInfo entryReply(const char* dotted, char port, uint16_t model, uint16_t type,
                      uint16_t features, const char* name = "")
{
    ReturnInfo r{};
    r.type = QV_PRINTER_ENTRY;
    r.printer_entry.address.kind = QV_ADDR_PORT_CHAR;
    inet_pton(AF_INET, dotted, r.printer_entry.address.ip);
    r.printer_entry.address.port_char = port;
    r.printer_entry.name = name;
    r.printer_entry.desc = "Laser";
    r.printer_entry.community = "public";
    r.printer_entry.community_write = "private";
    r.printer_entry.printer_model = model;
    r.printer_entry.adapter_type = type;
    r.printer_entry.features = features;
    return r;
}

// Keeps only the texts, so a whole run of messages compares with one EXPECT_EQ. Where the kind of
// a message matters, the tests read it through shownMessages instead.
std::vector<std::string> messageTexts()
{
    std::vector<std::string> out;
    for (auto& m : shownMessages())
        out.push_back(m.text);
    return out;
}

// Each test gets a fresh temporary model root holding one printer definition and one status
// definition, fake host lookups, empty printer lists and a capture of outgoing requests. TearDown
// undoes all of it.
class PrintersTest : public ::testing::Test {
protected:
    // Recreated for each test. The tests call requests() on its own to drop what earlier steps
    // sent, relying on each call returning only what was sent since the call before.
    RequestCapture* capture = nullptr;
    std::string root;

    void SetUp() override
    {
        // The message table is filled first because later steps in SetUp and every test build
        // messages from it.
        NLSFillTable();
        clearShownMessages();
        printerEvents().clear();
        shownNodes().clear();
        // The fake lookups go in before any host record is made, since host records and host
        // searches in these tests resolve through byAddress and byName.
        HostLookups fake = {byAddress, byName};
        set_host_lookups(&fake);
        root = makeTempDir();
        set_model_root(root.c_str());
        // mkdir makes one level at a time, so the directories are listed parent first. The last
        // one is the directory named by the printer definition written next.
        for (std::string d : {"/usr", "/usr/corvane", "/usr/corvane/etc", "/usr/corvane/etc/pixmap",
                              "/usr/corvane/etc/pixmap/t3"})
            mkdir((root + d).c_str(), 0755);
        // These two files give model 3 its definition and give status code 5 the text Ready that
        // the status tests expect. load_status_tables reads them, so it must come after the writes
        // and after the model root is set.
        writeFile(root + "/usr/corvane/etc/pixmap/printers.def", "{ \"1\" \"3 t3 a b c\" }\n");
        writeFile(root + "/usr/corvane/etc/pixmap/status.def", "{ \"R5 1 300 0 0\" \"Ready\" \"r\" }\n");
        load_status_tables();
        SetProgramModeForTest(MODE_LSVNTPRT);
        // Cleared so that list creation starts with no host list, no view file and no ignore flag,
        // whatever an earlier test set.
        HostListGiven = ViewFileGiven = IgnorePrinterList = 0;
        create_printer_lists();
        capture = new RequestCapture();
    }

    void TearDown() override
    {
        // Lists, load state, pending counts, the queried printer and the current printer id are
        // reset so the next test starts empty. The model root and lookups are cleared before the
        // directory goes, and the directory is removed last.
        delete capture;
        reset_printer_lists();
        reset_printer_load();
        reset_pending_requests();
        setQueriedPrinter(nullptr);
        set_current_printer_id(0);
        reset_status_tables();
        set_model_root(nullptr);
        set_host_lookups(nullptr);
        removeTree(root);
    }

    // A printer of the server's list in AllPrinters (and Shown).
    PrinterNode* listed(const char* dotted, char port = '1', bool shown = true)
    {
        // The host record is made from the dotted address through the fake lookups. The printer
        // gets the next printer number, which reply later passes as callback data. One row goes
        // into both lists, so All and, when shown is set, Shown hold the same row pointer.
        HostRecord* host = create_host_record(dotted);
        PrinterNode* p = create_printer_node(host, nextPrinterNumber(), (unsigned char)port);
        NodePtr* row = make_printer_row(p);
        append_node_list(allPrinters(), row);
        if (shown)
            append_node_list(shownPrinters(), row);
        return p;
    }

    // The printer's number, cast to the callback's intptr_t data, is how the callbacks find which
    // printer an answer is for. Elsewhere tests pass 9999, which no listed printer has here, to
    // reach the unknown-printer paths.
    void reply(ReturnInfo r, PrinterNode* p) { qvCallback(&r, intptr_t(p->number)); }
};

}  // namespace

// parse_port cuts ":port" off the text in place and returns the port character. With no colon it
// returns port 1. An empty port or a two-character port returns 0 and shows exactly one message.
TEST_F(PrintersTest, PortsAndAddresses)
{
    struct {
        const char* spec;
        char port;
        const char* host;  // the text left
        int message;       // 0: none
    } cases[] = {
        {"lab7", '1', "lab7", 0},
        {"lab7:2", '2', "lab7", 0},
        {"lab7:", 0, "lab7", msg::GENPortNeeded},
        {"lab7:12", 0, "lab7", msg::GENInvalidPort},
    };
    for (auto& c : cases) {
        clearShownMessages();
        // The spec is copied into a writable buffer because parse_port changes its argument.
        char text[32];
        std::strcpy(text, c.spec);
        EXPECT_EQ(parse_port(text), c.port) << c.spec;
        EXPECT_STREQ(text, c.host) << c.spec;
        EXPECT_EQ(shownMessages().size(), c.message ? 1u : 0u) << c.spec;
    }
    // Only the port-character kind adds ":port" to the formatted address. A host-only address
    // shows no port, and its port character reads as 0.
    AdapterAddress a{QV_ADDR_PORT_CHAR, {10, 0, 0, 5}, '2', 0};
    EXPECT_STREQ(format_address(&a), "10.0.0.5:2");
    EXPECT_EQ(get_port_char(&a), '2');
    a.kind = QV_ADDR_HOST;
    EXPECT_STREQ(format_address(&a), "10.0.0.5");
    EXPECT_EQ(get_port_char(&a), 0);

    // Both byte counts come back with one decimal and the MB suffix. The result is heap memory
    // that the caller frees.
    char* mb = format_megabytes("2048000");
    EXPECT_STREQ(mb, "2.0 MB");
    free(mb);
    mb = format_megabytes("1048576");
    EXPECT_STREQ(mb, "1.0 MB");
    free(mb);
}

// The texts of an option line: the value of its size field, the text
// before its first ";", and its blanks made underscores.
TEST_F(PrintersTest, OptionTexts)
{
    // Each option line goes through all three helpers. The size value is the text after an
    // underscore, up to a semicolon or the end. In "size 4;a_b" that gives b, found past the
    // semicolon, while a line with no underscore, such as "no field;", has no size value.
    // get_text_before_semicolon returns text with no semicolon whole. Both getters return heap
    // strings.
    struct Case {
        const char* in;
        const char* size;  // null: none
        const char* before;
        const char* underscored;
    } cases[] = {
        {"Flash size_512;x", "512", "Flash size_512", "Flash_size_512;x"},
        {"Flash", nullptr, "Flash", "Flash"},
        {"size 4;a_b", "b", "size 4", "size_4;a_b"},
        {"no field;", nullptr, "no field", "no_field;"},
        {"", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        char* size = get_size_value(c.in);
        EXPECT_STREQ(size, c.size) << c.in;
        free(size);
        char* before = get_text_before_semicolon(c.in);
        EXPECT_STREQ(before, c.before) << c.in;
        free(before);
        std::string text = c.in;
        blanks_to_underscores(text.data());
        EXPECT_EQ(text, c.underscored) << c.in;
    }
    EXPECT_EQ(get_size_value(nullptr), nullptr);
    EXPECT_EQ(get_text_before_semicolon(nullptr), nullptr);
    // Null input is part of the contract tested here: the two getters give null, and the blank
    // converter simply returns.
    blanks_to_underscores(nullptr);
}

// The five list slots hold what they are given, each its own; the list's
// redraw and sort states and the queried printer likewise.
TEST_F(PrintersTest, ListSlotsAndStates)
{
    // Each getter and setter pair is tried in turn. The nested loop checks that setting one slot
    // shows up in that slot only, which fails if two accessors share storage. The saved list is
    // put back each time, so the fixture's lists survive for TearDown.
    struct Slot {
        const char* name;
        NodeList* (*get)();
        void (*set)(NodeList*);
    } slots[] = {
        {"all", allPrinters, setAllPrinters},
        {"pending", pendingPrinters, setPendingPrinters},
        {"shown", shownPrinters, setShownPrinters},
        {"removed", removedPrinters, setRemovedPrinters},
        {"spare", sparePrinters, setSparePrinters},
    };
    // One list serves all five slots. It is freed only after every slot has its own list back.
    NodeList* own = create_node_list(1);
    for (const Slot& s : slots) {
        NodeList* was = s.get();
        s.set(own);
        for (const Slot& t : slots)
            EXPECT_EQ(t.get() == own, &t == &s) << s.name << " set, " << t.name << " read";
        s.set(was);
    }
    free_node_list(own);

    // printerListChanged reads the dirty flag and clears it, so a second call with nothing new in
    // between reports no change.
    setPrinterListDirty(1);
    EXPECT_EQ(printerListDirty(), 1);
    EXPECT_TRUE(printerListChanged(shownPrinters()));
    EXPECT_EQ(printerListDirty(), 0);
    EXPECT_FALSE(printerListChanged(shownPrinters()));
    // Each flag reads back the value just set, first on and then off.
    for (unsigned char on : {1, 0}) {
        setSortSuspended(on);
        EXPECT_EQ(sortSuspended(), on);
        setSortingPrinters(on);
        EXPECT_EQ(sortingPrinters(), on);
    }

    PrinterNode* p = create_printer_node(create_host_record("10.0.0.9"), 9, '1');
    setQueriedPrinter(p);
    EXPECT_EQ(queriedPrinter(), p);
    setQueriedPrinter(nullptr);  // frees it
    EXPECT_EQ(queriedPrinter(), nullptr);
}

TEST_F(PrintersTest, PortModes)
{
    // get_port_mode depends on the model class, the feature bits and the printer's status node.
    // The first two cases differ in one feature bit, and that bit alone moves the mode from 3 to
    // 0. Model 3 with the panel bit gives 1 only when a status node exists and is not down.
    struct {
        uint16_t model;
        uint16_t features;
        bool status, down;
        int mode;
    } cases[] = {
        {1005, 0x40 | 0x80 | 0x20 | 0x800 | 0x100, false, false, 3},
        {1005, 0x40 | 0x80 | 0x20 | 0x800, false, false, 0},
        {3, REG_OPPANEL, true, false, 1},
        {3, REG_OPPANEL, true, true, 0},
        {3, REG_OPPANEL, false, false, 0},  // no status yet
        {7, REG_OPPANEL | PRESS_BUTTONS, true, false, 0},  // type 7 not in printers.def either
    };
    for (auto& c : cases) {
        // A new printer is made for each case, so a status node made in one case cannot reach the
        // next.
        PrinterNode* p = listed("10.0.0.7");
        p->info->model_class = c.model;
        p->info->features = c.features;
        if (c.status) {
            NodePtr* s = create_status_node(p);
            static_cast<StatusNode*>(s->data)->down = c.down ? 1 : 0;
        }
        EXPECT_EQ(get_port_mode(p), c.mode) << c.model << " " << c.features;
    }
}

TEST_F(PrintersTest, HostNamesMatchWhole)
{
    // same_host_name matches whole names only. A name that is a dot-bounded prefix of the other
    // matches in neither direction, and lab7 does not match lab77. Two empty names match, and a
    // null name matches nothing.
    struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a", "a", true},           {"a.b.c", "a.b.c", true}, {"a", "a.b.c", false},
        {"a.b", "a.b.c", false},    {"a.b.c", "a.b", false},  {"a.x", "a.b.c", false},
        {"lab7", "lab77", false},   {"", "", true},           {nullptr, "a", false},
    };
    for (auto& c : cases)
        EXPECT_EQ(same_host_name(c.a, c.b), c.same) << (c.a ? c.a : "null") << " " << c.b;

    // findPrinterByHost resolves the text first. "a" resolves to its own address, so it misses the
    // printer of a.b.c, while the full name and the dotted address both find it. The port must
    // match too.
    listed("10.0.1.2");  // a.b.c
    EXPECT_EQ(findPrinterByHost("a", '1', nullptr, allPrinters(), true), nullptr);
    EXPECT_NE(findPrinterByHost("a.b.c", '1', nullptr, allPrinters(), true), nullptr);
    EXPECT_NE(findPrinterByHost("10.0.1.2", '1', nullptr, allPrinters(), true), nullptr);
    EXPECT_EQ(findPrinterByHost("a.b.c", '2', nullptr, allPrinters(), true), nullptr);
    clearShownMessages();
    // A non-null sentinel shows that a failed search writes null into the out pointer instead of
    // leaving it as it was.
    HostRecord* out = reinterpret_cast<HostRecord*>(1);
    EXPECT_EQ(findPrinterByHost("nowhere", '1', &out, allPrinters(), true), nullptr);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, "ERROR: Unknown hostname nowhere:1.\n");
}

TEST_F(PrintersTest, AddingPrinters)
{
    // Adding a host already listed at the same port returns the existing row and sends no request.
    // Giving no port means port 1, which matches the listed printer.
    PrinterNode* known = listed("10.0.0.8");
    EXPECT_EQ(addPrinter("lab8.example.com", "r", "w", nullptr)->data, known);
    EXPECT_TRUE(capture->requests().empty());

    // A new host goes to the pending list, not to All, with its 100-character display name cut to
    // 80. addPrinter returns null while the add is outstanding, sets request state 2 and sends one
    // request.
    std::string longName(100, 'n');
    EXPECT_EQ(addPrinter("lab7:2", "r", "w", longName.c_str()), nullptr);
    ASSERT_EQ(pendingPrinters()->last, 0);
    PrinterNode* p = printer_of(pendingPrinters()->items[0]);
    EXPECT_EQ(std::string(p->info->name.bytes()), longName.substr(0, 80));
    EXPECT_EQ(p->request_state, 2);
    EXPECT_EQ(get_pending_requests(), 1);
    EXPECT_EQ(printerAdded(), 1);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/3"});

    clearShownMessages();
    // The full name resolves to the same host and port as the pending lab7:2, so a pending printer
    // already counts as registered. The add shows one message and sends nothing.
    EXPECT_EQ(addPrinter("lab7.example.com:2", "r", "w", nullptr), nullptr);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "The Corvane Client is already registered for printer host "
                                  "lab7.example.com:2.\n"});
    EXPECT_TRUE(capture->requests().empty());

    // An empty port and an unknown host both fail with null and send nothing. Of these three calls
    // only zeta's add is sent, and its empty display name leaves zeta's host text as its name.
    EXPECT_EQ(addPrinter("lab7:", "r", "w", nullptr), nullptr);
    EXPECT_EQ(addPrinter("nowhere", "r", "w", nullptr), nullptr);
    EXPECT_EQ(addPrinter("zeta", "r", "w", ""), nullptr);
    EXPECT_STREQ(printer_of(pendingPrinters()->items[1])->info->name.bytes(), "zeta");
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/3"});

    // The entry answering the add moves the printer to All and Shown.
    clearShownMessages();
    // The entry carries an empty name, yet the success message names the host. The entry also
    // registers the status node, and that registration is the one request sent afterwards.
    ReturnInfo e = entryReply("10.0.0.7", '2', 3, 1, REG_STATUS, "");
    qvCallback(&e, intptr_t(p->number));
    EXPECT_EQ(pendingPrinters()->last, 0);
    EXPECT_TRUE(list_holds(allPrinters(), p));
    EXPECT_TRUE(list_holds(shownPrinters(), p));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "Printer lab7.example.com Port 2 Was Added Successfully.\n"});
    EXPECT_EQ(p->request_state, 0);
    EXPECT_EQ(get_pending_requests(), 1);  // zeta's add
    ASSERT_NE(get_status_node(p), nullptr);
    EXPECT_EQ(get_status_node(p)->registered, 1);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"3/5"});
}

TEST_F(PrintersTest, SortingAndLines)
{
    // Two printers share the name same. The third has no name, so its label is its host name zeta,
    // as the line text further down shows.
    PrinterNode* b2 = listed("10.0.0.7", '2');
    PrinterNode* b1 = listed("10.0.0.8", '1');
    PrinterNode* a = listed("10.0.0.9", '1');
    b2->info->name = strdup("same");
    b1->info->name = strdup("same");
    sortPrinters(allPrinters(), false);  // suspended at start
    EXPECT_EQ(printer_of(allPrinters()->items[0]), b2);
    // Once sorting is on, printers are ordered by label, and of the two equal labels b1 comes
    // first. Passing true sorts by host name instead, which puts lab7.example.com first.
    setSortSuspended(0);
    sortPrinters(allPrinters(), false);
    EXPECT_EQ(printer_of(allPrinters()->items[0]), b1);
    EXPECT_EQ(printer_of(allPrinters()->items[1]), b2);
    EXPECT_EQ(printer_of(allPrinters()->items[2]), a);  // "zeta" sorts after "same"
    sortPrinters(allPrinters(), true);
    EXPECT_EQ(printer_of(allPrinters()->items[0]), b2);  // lab7.example.com

    // Label in 21 columns, six blanks, port, three blanks, model in 22.
    const std::string label = "zeta" + std::string(17 + 6, ' ') + "1   ";
    // zeta is 4 characters, so 17 blanks fill its 21 columns and six more lead to the port,
    // followed by three blanks. "Unknown printer" is 15 characters padded by 7 to 22, then one
    // blank comes before the status. With no status node the status reads Retrieving...
    char* line = printerLineText(a);
    EXPECT_EQ(line, label + "Unknown printer        Retrieving...");
    free(line);
    create_status_node(a);
    get_status_node(a)->registered = 1;  // watched
    // A watched printer shows only the first line of its error text, and making the line also cuts
    // the stored error text at the line feed.
    a->error_text = strdup("Fuser error\nCall service");
    a->info->model_name = strdup("Laser");
    line = printerLineText(a);
    EXPECT_EQ(line, label + "Laser" + std::string(17, ' ') + " Fuser error");
    EXPECT_STREQ(a->error_text.bytes(), "Fuser error");
    free(line);
    // Not watched (past the status sessions the program may keep): no
    // status, whatever an earlier watch left.
    get_status_node(a)->registered = 0;
    line = printerLineText(a);
    EXPECT_EQ(line, label + "Laser" + std::string(17, ' ') + " ");
    free(line);
    get_status_node(a)->registered = 1;

    EXPECT_TRUE(printerListChanged(shownPrinters()));   // the first call always
    EXPECT_FALSE(printerListChanged(shownPrinters()));
    // Marking a status node changed sets the list's changed state again, while building a line
    // text afterwards does not.
    mark_status_changed(get_status_node(a));
    EXPECT_TRUE(printerListChanged(shownPrinters()));
    free(printerLineText(a));
    EXPECT_FALSE(printerListChanged(shownPrinters()));
}

// The list text's columns stand in the same cells whatever the name's
// script (counted from 0): port in cell 27, model from 31, status from 54; a label
// longer than its 21 cells ends in ">".
TEST_F(PrintersTest, LineColumnsInCells)
{
    // Cells are counted in a UTF-8 locale, where each of the three characters of zh takes two
    // cells, six in all.
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    const std::string zh = "\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba";  // three wide characters
    // zh takes 6 cells, so 15 blanks fill the 21-cell label and 16 fill the 22-cell model. Four
    // copies need 24 cells. The label keeps three copies and one more character, 20 cells, plus
    // ">" for 21. The model keeps three copies and two characters, exactly 22 cells, with no ">".
    // An escape byte is shown as the four characters \x1b and a typed backslash as two, and the
    // padding counts the shown characters.
    struct Case {
        const char* name;
        std::string label, model;
        std::string labelColumn, modelColumn;
    } cases[] = {
        {"ASCII", "lp1", "Laser", "lp1" + std::string(18, ' '), "Laser" + std::string(17, ' ')},
        {"wide characters", zh, zh, zh + std::string(15, ' '), zh + std::string(16, ' ')},
        {"wide characters cut", zh + zh + zh + zh, zh + zh + zh + zh,
         zh + zh + zh + zh.substr(0, 3) + ">", zh + zh + zh + zh.substr(0, 6)},
        {"an escape written out", "lp\x1bx", "m\x1b", "lp\\x1bx" + std::string(14, ' '),
         "m\\x1b" + std::string(17, ' ')},
        {"a typed backslash written out", "lp\\x", "m", "lp\\\\x" + std::string(16, ' '),
         "m" + std::string(21, ' ')},
    };
    // The printer is watched with a status node, so the status column is filled. Its text is read
    // from status_text rather than written into the expected line.
    PrinterNode* p = listed("10.0.0.9", '2');
    create_status_node(p);
    get_status_node(p)->registered = 1;  // watched: its status shown
    for (const Case& k : cases) {
        // The old texts are freed before the new heap copies replace them.
        std::free(p->info->name.bytes());
        std::free(p->info->model_name.bytes());
        p->info->name = strdup(k.label.c_str());
        p->info->model_name = strdup(k.model.c_str());
        char* line = printerLineText(p);
        ASSERT_NE(line, nullptr);
        // Six blanks, port 2 and three blanks lie between the label and model columns, then one
        // blank before the status.
        std::string want = k.labelColumn + "      2   " + k.modelColumn + " " +
                           status_text(get_status_node(p)).bytes();
        EXPECT_EQ(line, want) << k.name;
        std::free(line);
    }
}

TEST_F(PrintersTest, EntryAndStatusSteps)
{
    // request_printer_entry counts one pending request. The entry that answers it clears the count
    // and builds the full node and a status node whose registration waits for its first report.
    PrinterNode* p = listed("10.0.0.7");
    request_printer_entry(p, qvCallback);
    EXPECT_EQ(get_pending_requests(), 1);
    // Every feature bit except the firmware one is set, so the entry takes the normal path instead
    // of the firmware message.
    reply(entryReply("10.0.0.7", '1', 3, 4, 0xFFFF & ~ADAPTER_NEEDS_FLASHING), p);
    EXPECT_EQ(get_pending_requests(), 0);
    ASSERT_NE(get_full_gui_node(p), nullptr);
    StatusNode* s = get_status_node(p);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pending, 1);
    EXPECT_STREQ(status_text(s).bytes(), "Retrieving...");

    ReturnInfo r{};
    r.type = QV_STATUS_CODE;
    r.status.kind = STATUS_KIND_CODE;
    r.status.code = 5;
    // Code 5 gives Ready through the status definition written in SetUp.
    reply(r, p);
    EXPECT_STREQ(status_text(s).bytes(), "Ready");

    // A printer that is down keeps only two feature bits; its panel's
    // registration is undone (its return registers the panel again).
    r.status.kind = STATUS_KIND_DOWN;
    r.status.event = PRINTER_DOWN;
    NodePtr* panel = nullptr;
    // The panel node is made and attached by hand so the down report has a registered panel to
    // undo.
    ASSERT_NE(panel = create_panel_node(3), nullptr);
    append_node_list(p->children, panel);
    get_panel_node(p)->registered = 1;
    // Drops the requests sent so far, so only what the down report sends is compared.
    capture->requests();
    reply(r, p);
    EXPECT_EQ(p->info->features, REG_STATUS | RESET_ADAPTER);
    EXPECT_EQ(get_panel_node(p)->registered, 0);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"2/5"});
    // A second down report sends nothing, because the panel is already unregistered.
    reply(r, p);
    EXPECT_TRUE(capture->requests().empty());
    EXPECT_STREQ(status_text(s).bytes(), "Down");

    // A changed printer is asked for its entry again; its panel stays
    // registered (the server keeps the registration), so the entry does
    // not register it a second time.
    capture->requests();
    get_panel_node(p)->registered = 1;
    r.status.kind = STATUS_KIND_CODE;
    r.status.event = PRINTER_CHANGED;
    reply(r, p);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/2"});
    // Request state 1 marks the entry request sent because of the change.
    EXPECT_EQ(p->request_state, 1);
    EXPECT_EQ(get_panel_node(p)->registered, 1);

    // Model classes 2 and 7 with certain trays.
    PrinterInput tray{{1, 1, 2, 0}, 0, 200, "Tray"};
    // The tray goes into the entry's general information. An entry of model 2 that carries it is
    // stored with model class 250 and leaves no request pending.
    PrinterInputList inputs{1, {&tray}};
    PrinterGeneralInfo general{};
    general.inputs = &inputs;
    ReturnInfo e = entryReply("10.0.0.7", '1', 2, 1, REG_STATUS);
    e.printer_entry.general = &general;
    reply(e, p);
    EXPECT_EQ(p->info->model_class, 250);
    EXPECT_EQ(get_pending_requests(), 0);
}

TEST_F(PrintersTest, ErrorTable)
{
    // For codes 5 and 12 the message names host and port when the printer is listed, while 20 and
    // 30 give the short form even then. An unlisted printer gets the short form. Code 2 asks the
    // restart question, and code 0 reports a time-out.
    struct {
        uint16_t code;
        bool known;     // the printer is in a list
        const char* message;  // "" for none
    } cases[] = {
        {5, true, "ERROR(5) occurred for host lab7.example.com port 1: trouble\n"},
        {12, true, "ERROR(12) occurred for host lab7.example.com port 1: trouble\n"},
        {20, true, "ERROR(20): trouble\n"},
        {30, true, "ERROR(30): trouble\n"},
        {5, false, "ERROR(5): trouble\n"},
        {2, false, "Server restarted.  Do you want to restart Corvane ?\n"},
        {0, false, "\nThe command has timed out. Please check with your administrator and see that\n"
                   "the server is running and that there is not a network problem\n"},
    };
    // A command on its pages can ask: error 2 is the restart question.
    SetDisplayMode(DISPLAY_SCREEN);
    // Each case lists a new printer, so one printer's error state does not carry into the next
    // case.
    for (auto& c : cases) {
        clearShownMessages();
        PrinterNode* p = listed("10.0.0.7");
        ReturnInfo r = errorReply(c.code);
        qvErrors(&r, c.known ? intptr_t(p->number) : intptr_t(9999));
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message}) << c.code;
        if (c.code == 2)
            EXPECT_EQ(shownMessages()[0].kind, MESSAGE_CONFIRM);
    }
    // A command running from its flags cannot ask: it ends at once, -1.
    // The full manager asks also before its front end is up.
    SetDisplayMode(DISPLAY_STDERR);
    ReturnInfo restarted = errorReply(2);
    // EXPECT_EXIT runs the statement in a child process, where an exit with -1 shows as status
    // 255. The printer listed inside the statement exists only in that child.
    EXPECT_EXIT(qvErrors(&restarted, intptr_t(listed("10.0.0.7")->number)),
                ::testing::ExitedWithCode(255), "");
    // In the full manager mode the same error asks the question even though the display still
    // writes to stderr. The mode is then set back to the fixture's.
    SetProgramModeForTest(MODE_CORVANE);
    clearShownMessages();
    qvErrors(&restarted, intptr_t(listed("10.0.0.7")->number));
    EXPECT_EQ(shownMessages().at(0).kind, MESSAGE_CONFIRM);
    SetProgramModeForTest(MODE_LSVNTPRT);
    // Error 7: the entry is asked for again.
    PrinterNode* p = listed("10.0.0.8");
    // Error 7 asks for the printer's entry again, sending the same request as a changed-printer
    // report.
    capture->requests();
    ReturnInfo r = errorReply(7);
    qvErrors(&r, intptr_t(p->number));
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/2"});

    // An error for a pending printer drops it.
    addPrinter("zeta", "r", "w", nullptr);
    // zeta's add is pending. Error 14 for it empties the pending list and takes away its request,
    // leaving the count at one.
    PrinterNode* pending = printer_of(pendingPrinters()->items[0]);
    r = errorReply(14);
    qvErrors(&r, intptr_t(pending->number));
    EXPECT_EQ(pendingPrinters()->last, -1);
    EXPECT_EQ(get_pending_requests(), 1);  // lab8's entry request
}

TEST_F(PrintersTest, TimeOutsAreRetriedAFewTimes)
{
    addPrinter("zeta", "r", "w", nullptr);
    PrinterNode* p = printer_of(pendingPrinters()->items[0]);
    capture->requests();
    ReturnInfo r = errorReply(0, "Transmit timeout");
    // Each of the first kTimeoutRetries time-outs resends the add without a message. The next one
    // gives up with one message and drops the pending printer and its request.
    for (int i = 0; i < kTimeoutRetries; ++i) {
        clearShownMessages();
        qvCallback(&r, intptr_t(p->number));
        EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/3"}) << i;
        EXPECT_TRUE(shownMessages().empty());
    }
    qvCallback(&r, intptr_t(p->number));
    EXPECT_TRUE(capture->requests().empty());
    EXPECT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(pendingPrinters()->last, -1);
    EXPECT_EQ(get_pending_requests(), 0);

    // A status registration: registered again, then given up.
    PrinterNode* q = listed("10.0.0.7");
    create_status_node(q);
    start_status_monitor(q, qvCallback);
    capture->requests();
    // The status part expects exactly two registrations in total, so it holds only while
    // kTimeoutRetries is 2.
    for (int i = 0; i < kTimeoutRetries; ++i)
        qvCallback(&r, intptr_t(q->number));
    EXPECT_EQ(capture->requests(), (std::vector<std::string>{"3/5", "3/5"}));
    clearShownMessages();
    qvCallback(&r, intptr_t(q->number));
    EXPECT_TRUE(capture->requests().empty());
    EXPECT_EQ(shownMessages().size(), 1u);
    // Any answer starts the count again.
    ReturnInfo ok{};
    ok.type = QV_SUCCESS;
    // The retry count is set to 1 by hand; a success answer puts it back to 0.
    q->retries = 1;
    qvCallback(&ok, intptr_t(q->number));
    EXPECT_EQ(q->retries, 0);
}

// A status registration the library cannot make now stays unwatched (not
// "Retrieving..." for good) and is asked again once room comes free.
TEST_F(PrintersTest, ARegistrationNotMadeIsAskedAgain)
{
    // There are two ways to leave no room for a registration: every request number resting, or the
    // kept sessions at their bound. Each case has a fill step that takes the room and a free step
    // that gives one slot back.
    const struct Case {
        const char* what;
        std::function<void()> fill, free;
    } cases[] = {
        {"every request number rests",
         [] {
             // Long rests: the clock runs fast, so that a send that waited
             // for a number would give up within a moment.
             qv_set_time_scale(1000);
             for (int ident = 0; ident < 65536; ++ident)
                 qv_rest_ident(uint16_t(ident), 1000000);
         },
         [] {
             qv_set_time_scale(1);
             qv_reset_idents();
         }},
        {"the registrations kept are at their bound",
         [] {
             // Fills every kept-session slot with sessions numbered from 30000. Removing the first
             // of them frees room for one registration.
             for (int i = 0; i < QV_MOST_KEPT_SESSIONS; ++i)
                 add_session(uint16_t(30000 + i), QV_SESSION_KEEP, nullptr, 0);
         },
         [] { remove_session(30000, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrinterNode* q = listed("10.0.0.7");
        create_status_node(q);
        StatusNode* s = get_status_node(q);
        capture->requests();
        clearShownMessages();
        c.fill();
        // A refused registration sends nothing, shows no message and leaves the node neither
        // registered nor pending. The printer is counted as refused instead.
        start_status_monitor(q, qvCallback);
        EXPECT_EQ(s->registered, 0);
        EXPECT_EQ(s->pending, 0);
        EXPECT_STRNE(status_text(s).bytes(), "Retrieving...");
        EXPECT_EQ(refused_printers(), 1u);
        EXPECT_TRUE(capture->requests().empty());
        EXPECT_EQ(messageTexts(), std::vector<std::string>{});

        c.free();
        // With room back, the refused printer is registered and waits for its report, and the
        // refused count returns to zero.
        watch_refused_printers();
        EXPECT_EQ(capture->requests(), std::vector<std::string>{"3/5"});
        EXPECT_EQ(s->registered, 1);
        EXPECT_EQ(s->pending, 1);
        EXPECT_EQ(refused_printers(), 0u);
        // The library tables, request numbers and printer lists are reset so the next case starts
        // with room and empty lists.
        qv_reset_tables();
        qv_reset_idents();
        reset_printer_lists();
        create_printer_lists();
    }
}

TEST_F(PrintersTest, RefreshingAPrinter)
{
    PrinterNode* bare = listed("10.0.0.8");
    capture->requests();
    refreshPrinter(bare);  // no status node yet: nothing is asked
    EXPECT_TRUE(capture->requests().empty());

    PrinterNode* p = listed("10.0.0.7");
    // An entry with the status bit registers the status, leaving the node waiting for its first
    // report.
    reply(entryReply("10.0.0.7", '1', 3, 1, REG_STATUS), p);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"3/5"});
    StatusNode* s = get_status_node(p);
    ASSERT_NE(s, nullptr);
    ReturnInfo r{};
    r.type = QV_STATUS_CODE;
    r.status.kind = STATUS_KIND_CODE;
    r.status.code = 5;
    const std::vector<std::string> refreshed = {
        "Printer lab7.example.com Port 1 Was Refreshed Successfully.\n"};

    // While a registration awaits its report, the status is registered anew.
    refreshPrinter(p);
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"3/5"});
    EXPECT_EQ(s->pending, 2);
    EXPECT_EQ(s->registered, 1);
    // refreshAsked stays 0 because this path does not ask the printer itself. The report that
    // follows gives the message and clears the refresh mark.
    EXPECT_EQ(refreshAsked(), 0);
    clearShownMessages();
    reply(r, p);
    EXPECT_EQ(messageTexts(), refreshed);
    EXPECT_EQ(s->refresh_requested, 0);

    // Otherwise the printer itself is refreshed; the next report tells so once.
    refreshPrinter(p);
    // After a report has arrived, refresh asks the printer itself and records its number. Of the
    // two reports after it, only one shows the message.
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/10"});
    EXPECT_EQ(refreshAsked(), 1);
    EXPECT_EQ(refreshedPrinter(), p->number);
    clearShownMessages();
    reply(r, p);
    reply(r, p);
    EXPECT_EQ(messageTexts(), refreshed);
    EXPECT_STREQ(status_text(s).bytes(), "Ready");
}

TEST_F(PrintersTest, RemovalWaitsForTheUnregistrations)
{
    // The printer has a status registration and a registered panel, and it is the current printer.
    PrinterNode* p = listed("10.0.0.7");
    create_status_node(p);
    start_status_monitor(p, qvCallback);
    append_node_list(p->children, create_panel_node(3));
    get_panel_node(p)->registered = 1;
    set_current_printer_id(p->number);
    capture->requests();
    // Removal clears the current printer id, moves the printer from All and Shown to Removed, and
    // sends two unregistrations, the status one first.
    removePrinter(p);
    EXPECT_EQ(current_printer_id(), 0u);
    EXPECT_FALSE(list_holds(allPrinters(), p));
    EXPECT_FALSE(list_holds(shownPrinters(), p));
    EXPECT_TRUE(list_holds(removedPrinters(), p));
    EXPECT_EQ(capture->requests(), (std::vector<std::string>{"3/6", "2/5"}));

    ReturnInfo done{};
    done.type = QV_SUCCESS;
    done.success_code = 12;
    // The success answers walk the removal on. Code 12 leaves the panel outstanding, so nothing is
    // sent. Code 5 sends the next request. Code 1 gives the removed message and empties the
    // removed list.
    checkSuccessCallback(&done, intptr_t(p->number));
    EXPECT_TRUE(capture->requests().empty());  // the panel is still registered
    done.success_code = 5;
    checkSuccessCallback(&done, intptr_t(p->number));
    EXPECT_EQ(capture->requests(), std::vector<std::string>{"1/4"});
    done.success_code = 1;
    clearShownMessages();
    // p is not used after this callback, which takes the printer out of the removed list.
    uint32_t number = p->number;
    checkSuccessCallback(&done, intptr_t(number));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{
                                  "Printer lab7.example.com Port 1 Was Removed Successfully.\n"});
    EXPECT_EQ(removedPrinters()->last, -1);
}

TEST_F(PrintersTest, LoadTimeoutFromTheEnvironment)
{
    // Unset or non-numeric values give 360. 100 also gives 360, 2000 is cut to 1800, and 600 is
    // taken as it is.
    struct {
        const char* value;
        int seconds;
    } cases[] = {{nullptr, 360}, {"100", 360}, {"2000", 1800}, {"600", 600}, {"many", 360}};
    for (auto& c : cases) {
        if (c.value)
            setenv("QV_CLIENT_TIMEOUT", c.value, 1);
        else
            unsetenv("QV_CLIENT_TIMEOUT");
        EXPECT_EQ(loadTimeoutSeconds(), c.seconds) << (c.value ? c.value : "unset");
    }
    // Unset again so later tests read the default.
    unsetenv("QV_CLIENT_TIMEOUT");
}

TEST_F(PrintersTest, LoadingCountsAnsweringPrinters)
{
    // Loading is counted in the full manager mode.
    SetProgramModeForTest(MODE_CORVANE);
    PrinterNode* p[3] = {listed("10.0.0.7"), listed("10.0.0.8"), listed("10.0.0.9")};
    ReturnInfo r{};
    r.type = QV_STATUS_CODE;
    r.status.kind = STATUS_KIND_CODE;
    r.status.code = 5;
    // After one of the three printers answers, loading is not done, and a second report from the
    // same printer is not counted again. Once a second printer answers, loading is done, so two of
    // the three are enough here.
    reply(r, p[0]);
    EXPECT_EQ(loadingDone(), 0);
    reply(r, p[0]);  // counted once
    EXPECT_EQ(loadingDone(), 0);
    reply(r, p[2]);
    EXPECT_EQ(loadingDone(), 1);
}

TEST_F(PrintersTest, PumpPasses)
{
    // pumpPassLimit depends on the program mode and the number asked. In these cases it never goes
    // below 5: the full manager mode gives 5 for 30 and 50 for 500, and the other mode gives 30
    // for 30. The last case leaves the fixture's mode set.
    struct {
        int mode, asked, run;
    } cases[] = {{MODE_CORVANE, 0, 5},  {MODE_CORVANE, 30, 5},    {MODE_CORVANE, 500, 50},
                 {MODE_LSVNTPRT, 30, 30}, {MODE_LSVNTPRT, 0, 5}};
    for (auto& c : cases) {
        SetProgramModeForTest(c.mode);
        EXPECT_EQ(pumpPassLimit(c.asked), c.run) << c.mode << " " << c.asked;
    }
    // Nothing has arrived: the first pass ends the pumping.
    EXPECT_EQ(pumpServerEvents(30), 1);
}

TEST_F(PrintersTest, LockAndResetReplies)
{
    // The printer uses port 2 so the messages show host:2.
    PrinterNode* p = listed("10.0.0.7", '2');
    ReturnInfo ok{};
    ok.type = QV_SUCCESS;
    ReturnInfo bad = errorReply(9);
    // Success codes choose the locked, unlocked or reset text, and an error gives the callback's
    // error text. Print-server messages name only the host, with no port.
    struct {
        RequestCallback callback;
        const ReturnInfo* reply;
        uint16_t code;
        const char* message;
    } cases[] = {
        {lockPanelCallback, &ok, 2, "lab7.example.com:2 Operator panel successfully locked.\n"},
        {lockPanelCallback, &ok, 3, "lab7.example.com:2 Operator panel successfully unlocked.\n"},
        {lockPanelCallback, &bad, 0, "lab7.example.com:2 Error while locking or unlocking panel.\n"},
        {resetPrinterCallback, &ok, 8, "lab7.example.com:2 Printer successfully reset.\n"},
        {resetPrinterCallback, &bad, 0, "lab7.example.com:2 Error while resetting printer.\n"},
        {resetAdapterCallback, &ok, 10, "lab7.example.com Print server successfully reset.\n"},
        {resetAdapterCallback, &bad, 0, "lab7.example.com Error while resetting print server.\n"},
    };
    for (auto& c : cases) {
        clearShownMessages();
        ReturnInfo r = *c.reply;
        // Only success answers get the case's code; error answers keep code 9.
        if (r.type == QV_SUCCESS)
            r.success_code = c.code;
        c.callback(&r, intptr_t(p->number));
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message}) << c.message;
    }
    // Nothing for a printer that is no longer listed.
    clearShownMessages();
    // 9999 belongs to no listed printer.
    lockPanelCallback(&ok, 9999);
    EXPECT_TRUE(shownMessages().empty());
}

// Names, host names, ports and texts of the server go into the callbacks'
// messages as a terminal shows them: a line feed in a host name writes no
// line of its own in any message, and a name typed as "\x0a" shows apart
// from one that holds the byte.
TEST_F(PrintersTest, MessagesCarryOutsideTextsAsShown)
{
    ReturnInfo ok{};
    ok.type = QV_SUCCESS;
    ReturnInfo status{};
    status.type = QV_STATUS_CODE;
    status.status.kind = STATUS_KIND_CODE;
    status.status.code = 5;
    std::string errorText = "busy\n" + kFakeLine;
    // What each step shows; "@" stands for the host name as shown.
    struct Case {
        const char* name;
        std::function<void(PrinterNode*, const char*)> step;
        const char* message;
    } cases[] = {
        {"print server needs firmware",
         [&](PrinterNode* p, const char* at) {
             // An entry with the firmware bit set gives the firmware message naming the host.
             reply(entryReply(at, '\n', 3, 1, ADAPTER_NEEDS_FLASHING), p);
         },
         "ERROR: Adapter @ firmware needs updating.\n"},
        {"error of a printer",
         [&](PrinterNode* p, const char*) {
             ReturnInfo r = errorReply(5, errorText.c_str());
             qvErrors(&r, intptr_t(p->number));
         },
         "ERROR(5) occurred for host @ port ?: busy\\x0aWARNING: Corvane server restarted; "
         "printer list not current.\n"},
        {"error of the server",
         [&](PrinterNode* p, const char*) {
             ReturnInfo r = errorReply(20, errorText.c_str());
             qvErrors(&r, intptr_t(p->number));
         },
         "ERROR(20): busy\\x0aWARNING: Corvane server restarted; printer list not current.\n"},
        {"panel locked",
         [&](PrinterNode* p, const char*) {
             ReturnInfo r = ok;
             r.success_code = 2;
             lockPanelCallback(&r, intptr_t(p->number));
         },
         "@:? Operator panel successfully locked.\n"},
        {"print server reset",
         [&](PrinterNode* p, const char*) { resetAdapterCallback(&ok, intptr_t(p->number)); },
         "@ Print server successfully reset.\n"},
        {"printer refreshed",
         [&](PrinterNode* p, const char* at) {
             // The steps are: entry, first report, refresh, then the report that carries the
             // refreshed message.
             reply(entryReply(at, '\n', 3, 1, REG_STATUS), p);
             reply(status, p);
             refreshPrinter(p);
             reply(status, p);
         },
         "Printer @ Port ? Was Refreshed Successfully.\n"},
        {"printer removed",
         [&](PrinterNode* p, const char*) {
             // Removal, then success code 1 to complete it.
             removePrinter(p);
             ReturnInfo r = ok;
             r.success_code = 1;
             checkSuccessCallback(&r, intptr_t(p->number));
         },
         "Printer @ Port ? Was Removed Successfully.\n"},
        {"printer added",
         [&](PrinterNode*, const char* at) {
             // at is the dotted address; the message shows the name that address resolves back to.
             addPrinter(at, "r", "w", nullptr);
             PrinterNode* added = printer_of(pendingPrinters()->items[0]);
             ReturnInfo r = entryReply(at, '\n', 3, 1, REG_STATUS, "");
             qvCallback(&r, intptr_t(added->number));
         },
         "Printer @ Port ? Was Added Successfully.\n"},
    };
    // One host name holds a real line feed; the other holds the typed four characters, and both
    // printers use a line feed as their port. Each message must show the line feed as \x0a, double
    // a typed backslash and show the port as ?, so no message breaks into a second line and the
    // two hosts' messages differ.
    struct Host {
        const char* dotted;
        std::string shown;
    } hosts[] = {
        {"10.0.0.66", "x1\\x0a" + kFakeLine},      // the line feed written out
        {"10.0.0.67", "x1\\\\x0a" + kFakeLine},  // the typed backslash doubled
    };
    // For each step, both hosts run on fresh lists that hold only their one printer.
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const Host& h : hosts) {
            reset_printer_lists();
            create_printer_lists();
            PrinterNode* p = listed(h.dotted, '\n');
            clearShownMessages();
            c.step(p, h.dotted);
            std::string want = c.message;
            // Only the first @ is replaced; each message holds at most one.
            if (size_t at = want.find('@'); at != std::string::npos)
                want.replace(at, 1, h.shown);
            EXPECT_EQ(messageTexts(), std::vector<std::string>{want}) << c.name;
            texts.push_back(messageTexts().empty() ? "" : messageTexts()[0]);
        }
        // Steps whose message names no host are not compared between the two hosts.
        if (std::strchr(c.message, '@'))
            EXPECT_NE(texts[0], texts[1]) << c.name;
    }
}
