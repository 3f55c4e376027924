// The virtual device and queue store: definition files, validity and
// listing, creation, change and removal under a private root.
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/server_link.h"
#include "engine/vstore.h"
#include "model/nodes.h"
#include "runtime/param_list.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

class Store : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        mkdir(at("/var/spool/corvane").c_str(), 0755);
        mkdir(at("/var/spool/corvane/vir_devices").c_str(), 0755);
        mkdir(at("/var/spool/corvane/vir_queues").c_str(), 0755);
        writeFile(at("/etc/printcap"), "# host\n");
    }
};

TEST_F(Store, DefinitionFileLines)
{
    MenuNode* menu = create_menu_node("top", nullptr, nullptr, nullptr, nullptr, 4, nullptr);
    ListNode* list = create_list_node("T", "d", "transport_type", nullptr, 1, 2);
    set_list_item(list, 0, "Serial", "", "serial", "", "");
    set_list_item(list, 1, "Parallel", "", "parallel", "", "");
    set_menu_item(menu, 0, "transport_type", SCLIST, list);
    NodePtr* inner = makeTree({{"device_name", "lp1"}, {"aliases_list", ""}});
    set_menu_item(menu, 1, "inner", MENU, inner->data);
    inner->data = nullptr;
    freeTree(inner);
    NumberNode* number = create_number_node("n", "d", "veltor_ports", nullptr, nullptr, 2, 0, 1, 9,
                                            nullptr, nullptr, 0);
    std::snprintf(number->value_text, 2, "%d", 2);
    set_menu_item(menu, 2, "veltor_ports", NUMBER, number);
    set_menu_item(menu, 3, "row", TEXT_ROW, create_text_row("label", "t", "v"));
    NodePtr* tree = create_node_ptr(MENU, menu, "Current");

    std::string text;
    ASSERT_TRUE(definitionText(tree, text));
    EXPECT_EQ(text, "transport_type=parallel\ndevice_name=lp1\naliases_list=\nveltor_ports=2\n");
    EXPECT_EQ(formValue(tree, "device_name"), "lp1");
    EXPECT_EQ(formValue(tree, "missing"), "");

    std::string path = "/var/spool/corvane/vir_devices/lp1";
    ASSERT_EQ(writeDefinitionFile(path.c_str(), tree), 0);
    EXPECT_EQ(readFile(at(path)), text);
    std::string value = "unset";
    EXPECT_EQ(readKeyValue(path.c_str(), "aliases_list", value), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(readKeyValue(path.c_str(), "nope", value), -1);

    // A tree whose root is not a menu leaves the old file whole.
    NodePtr notMenu{nullptr, STRING, nullptr};
    EXPECT_EQ(writeDefinitionFile(path.c_str(), &notMenu), -1);
    EXPECT_TRUE(messageShown("Unknown pointer to parameter values: 5 is not valid"));
    EXPECT_EQ(readFile(at(path)), text);
    free_node_ptr(tree, 0);
}

TEST_F(Store, DuplicateTagsReadersDiffer)
{
    std::string path = "/var/spool/corvane/vir_devices/d";
    writeFile(at(path), "device_name=d\nspeed=1\nspeed=2\n");
    std::string first;
    ASSERT_EQ(readKeyValue(path.c_str(), "speed", first), 0);
    EXPECT_EQ(first, "1");
    ParamListFree();
    ASSERT_EQ(loadDefinitionFile(path.c_str()), 0);
    EXPECT_STREQ(ParamListGet("speed"), "2");
    ASSERT_EQ(showVirtualDevice("d"), 0);
    EXPECT_STREQ(ParamListGet("device_name"), "d");
    EXPECT_EQ(showVirtualDevice("../../../etc/passwd"), -1);
    EXPECT_EQ(loadDefinitionFile("/var/spool/corvane/vir_devices/none"), -1);
    ParamListFree();
}

// A definition file that cannot be opened is reported (message 243) only
// while the program works with a management server.
TEST_F(Store, UnopenableFileReportedOnlyWithAServer)
{
    const char* path = "/var/spool/corvane/vir_queues/q9/.q9";
    struct Case {
        int serverless;
        bool reported;
    } cases[] = {{0, true}, {1, false}};
    static int serverless = 0;
    for (const Case& c : cases) {
        serverless = c.serverless;
        SetServerLinkHooks({nullptr, [] { return serverless; }});
        shownMessages().clear();
        std::string value = "unset";
        EXPECT_EQ(readKeyValue(path, "device_name", value), -1);
        EXPECT_EQ(value, "unset");
        bool shown = false;
        for (const Shown& m : shownMessages())
            shown = shown || (m.text == std::string("ERROR: Could not open file: ") + path + "\n" &&
                              m.kind == 1 && m.tag == "G_T_V");
        EXPECT_EQ(shown, c.reported) << "serverless " << c.serverless;
    }
    SetServerLinkHooks({});
}

// A definition file's name reaches the readers' messages as a terminal shows
// it: its escape sequence and line feed written out, never as they came.
TEST_F(Store, ReadersShowTheFileNameInItsTerminalForm)
{
    const std::string dir = "/var/spool/corvane/vir_queues/";
    const std::string path = dir + "q\x1b[2J\nERROR: forged";
    const std::string shown = dir + "q\\x1b[2J\\x0aERROR: forged";
    ASSERT_EQ(mkfifo(at(path + "-fifo").c_str(), 0600), 0);
    SetServerLinkHooks({nullptr, [] { return 0; }});
    struct Case {
        const char* what;
        std::function<int(const char*)> read;
        std::string suffix;
        std::string message;
    } cases[] = {
        {"readKeyValue, no file",
         [](const char* p) {
             std::string v;
             return readKeyValue(p, "queue_name", v);
         },
         "", "ERROR: Could not open file: " + shown + "\n"},
        {"loadDefinitionFile, no file", loadDefinitionFile, "",
         "ERROR: Could not open file: " + shown + "\n"},
        {"loadDefinitionFile, a FIFO", loadDefinitionFile, "-fifo",
         "ERROR: " + shown + "-fifo is not a file as the commands write it (a link, a FIFO or "
         "device, a file of another owner, or too large); it was not read.\n"},
    };
    for (const Case& c : cases) {
        shownMessages().clear();
        EXPECT_EQ(c.read((path + c.suffix).c_str()), -1) << c.what;
        bool found = false;
        for (const Shown& m : shownMessages()) {
            found = found || m.text == c.message;
            EXPECT_EQ(m.text.find_first_of("\x1b"), std::string::npos) << c.what << ": " << m.text;
            EXPECT_EQ(m.text.find("\nERROR: forged"), std::string::npos)
                << c.what << ": " << m.text;
        }
        EXPECT_TRUE(found) << c.what << ": " << c.message;
    }
    ParamListFree();
    SetServerLinkHooks({});
}

TEST_F(Store, OnlyValidDevicesAreListed)
{
    std::string dir = at("/var/spool/corvane/vir_devices/");
    writeFile(dir + "good", "device_name=good\ntransport_type=parallel\n");
    writeFile(dir + "other", "device_name=good\n");
    writeFile(dir + "empty", "");
    writeFile(dir + "big", "device_name=big\n" + std::string(5000, 'x') + "\n");
    writeFile(dir + "edge", "device_name=edge\n" + std::string(4999 - 17, 'y'));
    writeFile(dir + "irix.device.DO.NOT.Delete", "");
    writeFile(dir + ".hidden", "device_name=.hidden\n");
    writeFile(dir + "x", "device_name=x\n");
    StringVector* names = listVirtualDevices();
    ASSERT_NE(names, nullptr);
    std::vector<std::string> got(names->items, names->items + names->count);
    StringVectorFree(&names);
    EXPECT_EQ(got, (std::vector<std::string>{"edge", "good"}));
    EXPECT_TRUE(virtualDeviceExists("other"));
    EXPECT_FALSE(virtualDeviceExists("nothing"));
}

// The marker of vir_devices is a file of root's that no one else can
// write; what is in its place and is no such file is left as it is.
TEST_F(Store, DeviceDirectoryMarker)
{
    std::string dir = at("/var/spool/corvane/vir_devices");
    std::string marker = dir + "/irix.device.DO.NOT.Delete";
    std::string other = at("/other");
    struct Case {
        const char* what;
        std::function<void()> put;  // what is there before
        int result;
        mode_t type;  // S_IFMT of what is there after
        mode_t mode;  // its permissions, when a regular file
    } cases[] = {
        {"none yet", [] {}, 0, S_IFREG, 0644},
        {"an old one anyone could write",
         [&] {
             writeFile(marker, "", 0666);
             chmod(marker.c_str(), 0666);
         },
         0, S_IFREG, 0644},
        {"a link", [&] { symlink(other.c_str(), marker.c_str()); }, -1, S_IFLNK, 0},
        {"a FIFO", [&] { mkfifo(marker.c_str(), 0600); }, -1, S_IFIFO, 0},
        {"a second link of another file", [&] { link(other.c_str(), marker.c_str()); }, -1,
         S_IFREG, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(marker.c_str());
        writeFile(other, "secret", 0600);
        chmod(other.c_str(), 0600);
        c.put();
        EXPECT_EQ(makeDeviceDirMarker(), c.result);
        struct stat st;
        ASSERT_EQ(lstat(marker.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        if (c.type == S_IFREG) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            EXPECT_EQ(st.st_uid, 0u);
        }
        EXPECT_EQ(readFile(other), "secret");
    }
    // It is never listed as a device.
    StringVector* names = listVirtualDevices();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count, 0u);
    StringVectorFree(&names);
}

TEST_F(Store, PrinterDefinitionsByName)
{
    std::string dir = at("/usr/corvane/etc/pdd");
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/bin").c_str(), 0755);
    for (const char* f : {"a.b", "a.bak", "x.b.old", "zz"})
        writeFile(dir + "/bin/" + f, "");
    StringVector* names = listPrinterDefinitions();
    ASSERT_NE(names, nullptr);
    std::vector<std::string> got(names->items, names->items + names->count);
    StringVectorFree(&names);
    // Every name holding ".b" is offered; the page builder keeps those ending in it.
    EXPECT_EQ(got, (std::vector<std::string>{"a.b", "a.bak", "x.b.old"}));
}

TEST_F(Store, QueuesListedOnlyWhenValidAndKnown)
{
    spooler("q1");
    for (const char* q : {"q1", "q2", "q3"}) {
        mkdir(at(std::string("/var/spool/corvane/vir_queues/") + q).c_str(), 0755);
    }
    writeFile(at("/var/spool/corvane/vir_queues/q1/.q1"), "queue_name=q1\ndevice_name=lp1\n");
    writeFile(at("/var/spool/corvane/vir_queues/q2/.q2"), "queue_name=q2\ndevice_name=lp1\n");
    writeFile(at("/var/spool/corvane/vir_queues/q3/.q3"), "queue_name=other\n");
    StringVector* names = listVirtualQueues();
    ASSERT_NE(names, nullptr);
    std::vector<std::string> got(names->items, names->items + names->count);
    StringVectorFree(&names);
    EXPECT_EQ(got, (std::vector<std::string>{"q1"}));
}

TEST_F(Store, RemovingADeviceInUse)
{
    writeFile(at("/var/spool/corvane/vir_devices/lp1"), "device_name=lp1\n");
    writeFile(at("/var/spool/corvane/vir_devices/lp2"), "device_name=lp2\n");
    for (const char* q : {"q1", "q2"}) {
        mkdir(at(std::string("/var/spool/corvane/vir_queues/") + q).c_str(), 0755);
        writeFile(at(std::string("/var/spool/corvane/vir_queues/") + q + "/." + q),
                  std::string("queue_name=") + q + "\ndevice_name=lp1\n");
    }
    // q1 is a queue (it has its block); q2 an orphan directory a killed
    // command left, which uses nothing.
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    EXPECT_EQ(removeVirtualDevice("lp1"), -1);
    EXPECT_TRUE(messageShown("The lp1 device is using the queue q1"));
    EXPECT_FALSE(messageShown("using the queue q2"));
    EXPECT_TRUE(messageShown("Removing device lp1 was unsuccessful."));
    EXPECT_EQ(readFile(at("/var/spool/corvane/vir_devices/lp1")), "device_name=lp1\n");
    EXPECT_EQ(removeVirtualDevice("lp2"), 0);
    EXPECT_NE(access(at("/var/spool/corvane/vir_devices/lp2").c_str(), F_OK), 0);
    // The block alone is use enough: it may live in printcap.local only.
    writeFile(at("/etc/printcap"), "# host\n");
    writeFile(at("/etc/printcap.local"), "");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap.local"), 0);
    EXPECT_EQ(removeVirtualDevice("lp1"), -1);
    unlink(at("/etc/printcap.local").c_str());
    EXPECT_EQ(removeVirtualDevice("lp1"), 0);
    writeFile(at("/var/spool/corvane/vir_devices/lp1"), "device_name=lp1\n");
    // Without any queue directory a device is simply removed.
    std::system(("rm -rf '" + at("/var/spool/corvane/vir_queues") + "'").c_str());
    EXPECT_EQ(removeVirtualDevice("lp1"), 0);
}

TEST_F(Store, CreateDeviceAndQueue)
{
    // The store gives queue directories to daemon or lp: that needs root,
    // as the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    std::system(("rm -rf '" + at("/var/spool/corvane") + "'").c_str());
    spooler("known");
    NodePtr* device = makeTree({{"device_name", "lp1"}, {"transport_type", "parallel"}});
    // No queue before the spool root exists.
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"},
                               {"aliases_list", "a1,a2"}, {"printer_desc", "Laser"}});
    EXPECT_EQ(createVirtualQueue(queue), -1);
    EXPECT_TRUE(messageShown("/var/spool/corvane does not exist. You must create a virtual device first."));

    ASSERT_EQ(createVirtualDevice(device), 0);
    // The folders on the way to every device and queue are root's.
    struct stat st;
    for (const char* dir : {"/var/spool/corvane", "/var/spool/corvane/vir_devices"}) {
        ASSERT_EQ(stat(at(dir).c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_uid, 0u) << dir;
        EXPECT_EQ(st.st_gid, 0u) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << dir;
    }
    EXPECT_EQ(readFile(at("/var/spool/corvane/vir_devices/lp1")),
              "device_name=lp1\ntransport_type=parallel\n");
    // The same device again: message 546, nothing overwritten.
    shownMessages().clear();
    EXPECT_EQ(createVirtualDevice(device), -1);
    EXPECT_TRUE(messageShown("Path exists: /var/spool/corvane/vir_devices/lp1"));

    // With the marker file a queue's own directory belongs to lp; the
    // folder of queues is root's.
    writeFile(at("/usr/corvane/etc/redhat7"), "");
    ASSERT_EQ(createVirtualQueue(queue), 0);
    ASSERT_EQ(stat(at("/var/spool/corvane/vir_queues").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(at("/var/spool/corvane/vir_queues/q1").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getpwnam("lp")->pw_uid);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(readFile(at("/var/spool/corvane/vir_queues/q1/.q1")),
              "queue_name=q1\ndevice_name=lp1\naliases_list=a1,a2\nprinter_desc=Laser\n");
    std::string printcap = readFile(at("/etc/printcap"));
    EXPECT_NE(printcap.find("q1|a1|a2:\\\n\t:lp=/dev/.lp1:\\\n"), std::string::npos);
    EXPECT_NE(printcap.find("# Printer Description: Laser\n"), std::string::npos);
    EXPECT_NE(calls().find("lpc reread all"), std::string::npos);

    // A queue the spooler already knows is refused and nothing is made.
    NodePtr* known = makeTree({{"queue_name", "known"}, {"device_name", "lp1"}});
    shownMessages().clear();
    EXPECT_EQ(createVirtualQueue(known), -1);
    EXPECT_TRUE(messageShown("ERROR: Queue known already exists."));
    EXPECT_NE(access(at("/var/spool/corvane/vir_queues/known").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);

    // A bad alias is refused before anything is made.
    NodePtr* bad = makeTree({{"queue_name", "q5"}, {"device_name", "lp1"}, {"aliases_list", "a:b"}});
    EXPECT_EQ(createVirtualQueue(bad), -1);
    EXPECT_NE(access(at("/var/spool/corvane/vir_queues/q5").c_str(), F_OK), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);

    for (NodePtr* t : {device, queue, known, bad})
        freeTree(t);
}

TEST_F(Store, ChangeQueueReplacesEntryOnlyWhenNeeded)
{
    spooler("q1");
    mkdir(at("/var/spool/corvane/vir_queues/q1").c_str(), 0755);
    std::string file = "/var/spool/corvane/vir_queues/q1/.q1";
    writeFile(at(file), "queue_name=q1\ndevice_name=lp1\naliases_list=a1\n");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "a1", "", "/etc/printcap"), 0);

    NodePtr* same = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}, {"aliases_list", "a1"},
                              {"pdd", "laser.b"}});
    ASSERT_EQ(changeVirtualQueue(same), 0);
    EXPECT_EQ(calls().find("lpc stop"), std::string::npos);
    EXPECT_NE(readFile(at(file)).find("pdd=laser.b\n"), std::string::npos);

    NodePtr* moved = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}, {"aliases_list", "a1"}});
    ASSERT_EQ(changeVirtualQueue(moved), 0);
    EXPECT_NE(calls().find("lpc stop q1"), std::string::npos);
    EXPECT_NE(calls().find("lpc start q1"), std::string::npos);
    EXPECT_NE(readFile(at("/etc/printcap")).find("\t:lp=/dev/.lp2:"), std::string::npos);
    EXPECT_EQ(readFile(at(file)), "queue_name=q1\ndevice_name=lp2\naliases_list=a1\n");

    // The entry is gone from printcap: the change is refused before the
    // queue is touched, and the definition file keeps its content.
    writeFile(at("/etc/printcap"), "# host\n");
    writeFile(at("/calls"), "");
    shownMessages().clear();
    NodePtr* again = makeTree({{"queue_name", "q1"}, {"device_name", "lp3"}, {"aliases_list", ""}});
    EXPECT_EQ(changeVirtualQueue(again), -1);
    EXPECT_TRUE(messageShown("Error during modification of: /etc/printcap"));
    EXPECT_EQ(calls().find("lpc stop"), std::string::npos);
    EXPECT_EQ(readFile(at(file)), "queue_name=q1\ndevice_name=lp2\naliases_list=a1\n");
    EXPECT_EQ(readFile(at("/etc/printcap")), "# host\n");

    // The printcap cannot be rewritten once the definition file is: the
    // file gets its old text back, so both name one device.
    std::string big = "# host\n" + std::string(3000, '#') + "\n";
    writeFile(at("/etc/printcap"), big);
    ASSERT_EQ(writePrintcapEntry("q1", "lp2", "a1", "", "/etc/printcap"), 0);
    std::string printcap = readFile(at("/etc/printcap"));
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(changeVirtualQueue(again), -1);
    }
    EXPECT_EQ(readFile(at(file)), "queue_name=q1\ndevice_name=lp2\naliases_list=a1\n");
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
    for (NodePtr* t : {same, moved, again})
        freeTree(t);
}

// A block that an editor's save made other than the queue's definition
// (after the change that wrote it was reported) is named when the queues
// are listed (as every queue command but mkvntque does), file by file; one that follows it, but
// for the date it was added, is not.
TEST_F(Store, ABlockThatNoLongerFollowsItsDefinitionIsNamed)
{
    mkdir(at("/var/spool/corvane/vir_queues/q1").c_str(), 0755);
    writeFile(at("/var/spool/corvane/vir_queues/q1/.q1"),
              "queue_name=q1\ndevice_name=lp1\naliases_list=a1\nprinter_desc=desk\n");
    const std::string follows = printcapEntryText("q1", "lp1", "a1", "desk", 86400);
    struct Case {
        const char* what;
        std::string printcap, local;  // local "": no printcap.local
        std::vector<std::string> named;
    } cases[] = {
        {"as the definition makes it", follows, "", {}},
        {"an older device", printcapEntryText("q1", "lp9", "a1", "desk", 0), "",
         {"/etc/printcap"}},
        {"aliases taken out", printcapEntryText("q1", "lp1", "", "desk", 0), "",
         {"/etc/printcap"}},
        {"another description", printcapEntryText("q1", "lp1", "a1", "hall", 0), "",
         {"/etc/printcap"}},
        {"printcap.local behind", follows, printcapEntryText("q1", "lp9", "a1", "desk", 0),
         {"/etc/printcap.local"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spooler("q1");
        writeFile(at("/etc/printcap"), "# host\n" + c.printcap);
        unlink(at("/etc/printcap.local").c_str());
        if (!c.local.empty())
            writeFile(at("/etc/printcap.local"), c.local);
        shownMessages().clear();
        StringVector* listed = listVirtualQueues();
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->count, 1u);
        StringVectorFree(&listed);
        std::vector<std::string> named;
        for (const Shown& m : shownMessages())
            if (m.text.find("no longer says what the queue's definition does") !=
                std::string::npos)
                named.push_back(m.text.substr(m.text.find(" in ") + 4,
                                              m.text.find(" no longer") - m.text.find(" in ") - 4));
        EXPECT_EQ(named, c.named);
    }
    unlink(at("/etc/printcap.local").c_str());
}

// A queue whose printcap block was edited by hand (a marker line gone) is
// no orphan: its removal is refused with message 536 naming the file, and
// nothing changes.
TEST_F(Store, RemovalRefusesABlockEditedByHand)
{
    std::string block = printcapEntryText("q1", "lp1", "", "", 0);
    auto without = [&](const char* which) {
        std::string text = block, line = printcapMarker(which, "q1");
        return text.erase(text.find(line), line.size());
    };
    struct Case {
        const char* what;
        std::string main, local;
        const char* named;
    } cases[] = {
        {"start marker gone", "# host\n" + without("Start"), "-", "/etc/printcap"},
        {"end marker gone", "# host\n" + without("End"), "-", "/etc/printcap"},
        {"end marker gone in printcap.local", "# host\n" + block, without("End"),
         "/etc/printcap.local"},
    };
    std::string dir = at("/var/spool/corvane/vir_queues/q1");
    mkdir(dir.c_str(), 0755);
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
    for (const Case& c : cases) {
        spooler("q1");
        writeFile(at("/calls"), "");
        writeFile(at("/etc/printcap"), c.main);
        unlink(at("/etc/printcap.local").c_str());
        if (c.local != "-")
            writeFile(at("/etc/printcap.local"), c.local);
        EXPECT_FALSE(isOrphanQueue("q1")) << c.what;
        shownMessages().clear();
        EXPECT_EQ(removeVirtualQueue("q1"), -1) << c.what;
        ASSERT_EQ(shownMessages().size(), 1u) << c.what;
        EXPECT_EQ(shownMessages()[0].text,
                  std::string("Error during modification of: ") + c.named + "\n") << c.what;
        EXPECT_EQ(readFile(at("/etc/printcap")), c.main) << c.what;
        if (c.local != "-")
            EXPECT_EQ(readFile(at("/etc/printcap.local")), c.local) << c.what;
        EXPECT_EQ(listDir(dir), (std::vector<std::string>{".q1"})) << c.what;
        EXPECT_EQ(calls(), "") << c.what;
    }
}

// A device keeps a boot entry for its node: made with it, written again by
// a change (which also makes a missing node again), removed with it while
// the node stays; a creation that cannot write it leaves nothing behind.
TEST_F(Store, DeviceBootEntry)
{
    // The store gives its directories to daemon or lp: that needs root, as
    // the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    NodePtr* device = makeTree({{"device_name", "lp1"}, {"transport_type", "parallel"}});
    std::string entry = at("/etc/tmpfiles.d/corvane-lp1.conf");
    ASSERT_EQ(createVirtualDevice(device), 0);
    EXPECT_NE(readFile(entry).find("\nc /dev/.lp1 0666 root root - "), std::string::npos);

    unlink(at("/dev/.lp1").c_str());
    unlink(entry.c_str());
    shownMessages().clear();
    ASSERT_EQ(changeVirtualDevice(device), 0);
    EXPECT_TRUE(messageShown("The device node /dev/.lp1 of device lp1 was missing and was made again."));
    struct stat st;
    EXPECT_TRUE(lstat(at("/dev/.lp1").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
    EXPECT_NE(readFile(entry).find("\nc /dev/.lp1 0666 root root - "), std::string::npos);

    ASSERT_EQ(removeVirtualDevice("lp1"), 0);
    EXPECT_NE(access(entry.c_str(), F_OK), 0);
    EXPECT_EQ(lstat(at("/dev/.lp1").c_str(), &st), 0);

    // Where the entry cannot be written the device is not made.
    unlink(at("/dev/.lp1").c_str());
    rmdir(at("/etc/tmpfiles.d").c_str());
    writeFile(at("/etc/tmpfiles.d"), "not a directory\n");
    EXPECT_EQ(createVirtualDevice(device), -1);
    EXPECT_NE(access(at("/var/spool/corvane/vir_devices/lp1").c_str(), F_OK), 0);
    EXPECT_NE(lstat(at("/dev/.lp1").c_str(), &st), 0);
    freeTree(device);
}

// A printcap.local made after the queue holds no block of it: the change
// replaces the block where there is one and leaves printcap.local as it is,
// so printcap and the definition file name the same device.
TEST_F(Store, ChangeQueueWithALaterPrintcapLocal)
{
    spooler("q1");
    mkdir(at("/var/spool/corvane/vir_queues/q1").c_str(), 0755);
    std::string file = "/var/spool/corvane/vir_queues/q1/.q1";
    writeFile(at(file), "queue_name=q1\ndevice_name=lp1\naliases_list=\n");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    writeFile(at("/etc/printcap.local"), "# local entries\n");

    NodePtr* moved = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}, {"aliases_list", ""}});
    EXPECT_EQ(changeVirtualQueue(moved), 0);
    EXPECT_NE(readFile(at("/etc/printcap")).find("\t:lp=/dev/.lp2:"), std::string::npos);
    EXPECT_EQ(readFile(at("/etc/printcap.local")), "# local entries\n");
    EXPECT_EQ(readFile(at(file)), "queue_name=q1\ndevice_name=lp2\naliases_list=\n");

    // With its block in printcap.local too, both blocks follow.
    ASSERT_EQ(writePrintcapEntry("q1", "lp2", "", "", "/etc/printcap.local"), 0);
    NodePtr* back = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}, {"aliases_list", ""}});
    EXPECT_EQ(changeVirtualQueue(back), 0);
    for (const char* f : {"/etc/printcap", "/etc/printcap.local"}) {
        EXPECT_NE(readFile(at(f)).find("\t:lp=/dev/.lp1:"), std::string::npos) << f;
        EXPECT_EQ(readFile(at(f)).find("\t:lp=/dev/.lp2:"), std::string::npos) << f;
    }
    EXPECT_EQ(readFile(at(file)), "queue_name=q1\ndevice_name=lp1\naliases_list=\n");
    freeTree(moved);
    freeTree(back);
}

TEST_F(Store, RemoveQueue)
{
    spooler("q1");
    mkdir(at("/var/spool/corvane/vir_queues/q1").c_str(), 0755);
    writeFile(at("/var/spool/corvane/vir_queues/q1/.q1"), "queue_name=q1\ndevice_name=lp1\n");
    writeFile(at("/var/spool/corvane/vir_queues/q1/control.q1"), "spooler's file\n");
    std::string before = readFile(at("/etc/printcap"));
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    ASSERT_EQ(removeVirtualQueue("q1"), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
    EXPECT_NE(access(at("/var/spool/corvane/vir_queues/q1").c_str(), F_OK), 0);
    EXPECT_NE(calls().find("lpc down q1\n"), std::string::npos);
    EXPECT_NE(calls().find("lpc reread all"), std::string::npos);
}

// What a killed mkvntque or rmvntque may leave, and the whole queue: each is
// offered for removal and removed, the spooler downing only a queue it runs.
TEST_F(Store, RemovalFinishesHalfMadeQueues)
{
    enum Block { NONE, MAIN, LOCAL };
    struct Case {
        const char* what;
        bool dir, file;
        Block block;
        bool known, downed;
    } cases[] = {
        {"orphan: empty directory", true, false, NONE, false, false},
        {"orphan: directory and definition", true, true, NONE, false, false},
        {"block without directory", false, false, MAIN, false, false},
        {"block the spooler never read", true, true, MAIN, false, false},
        {"block in printcap.local only", true, true, LOCAL, false, false},
        {"whole queue", true, true, MAIN, true, true},
    };
    std::string dir = at("/var/spool/corvane/vir_queues/q1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spooler(c.known ? "q1" : "other");
        writeFile(at("/calls"), "");
        writeFile(at("/etc/printcap"), "# host\n");
        writeFile(at("/etc/printcap.local"), "# local\n");
        if (c.dir)
            mkdir(dir.c_str(), 0755);
        if (c.file) {
            writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
            writeFile(dir + "/..q1.Ab12Cd", "queue_na");  // a killed rewrite's
        }
        if (c.block != NONE)
            writePrintcapEntry("q1", "lp1", "", "",
                               c.block == MAIN ? "/etc/printcap" : "/etc/printcap.local");
        StringVector* names = listRemovableQueues();
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(std::vector<std::string>(names->items, names->items + names->count),
                  (std::vector<std::string>{"q1"}));
        StringVectorFree(&names);
        EXPECT_EQ(isOrphanQueue("q1"), c.dir && c.block == NONE);

        EXPECT_EQ(removeVirtualQueue("q1"), 0);
        EXPECT_NE(access(dir.c_str(), F_OK), 0);
        EXPECT_EQ(readFile(at("/etc/printcap")), "# host\n");
        EXPECT_EQ(readFile(at("/etc/printcap.local")), "# local\n");
        EXPECT_EQ(calls().find("lpc down q1") != std::string::npos, c.downed);
    }
    // Nothing of that name: refused as before.
    shownMessages().clear();
    EXPECT_EQ(removeVirtualQueue("q1"), -1);
    EXPECT_TRUE(messageShown("Error during modification of: /etc/printcap"));
}

TEST_F(Store, CreationClearsAnOrphanOnly)
{
    // The store gives its directories to daemon or lp: that needs root, as
    // the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    spooler("other");
    std::string dir = at("/var/spool/corvane/vir_queues/q1");
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}});

    // An orphan directory (a creation killed before its block) goes.
    mkdir(dir.c_str(), 0700);
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
    writeFile(dir + "/.new..q1.x1Y2z3", "queue_name=q1\n");
    ASSERT_EQ(createVirtualQueue(queue), 0);
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{".q1"}));
    EXPECT_EQ(readFile(dir + "/.q1"), "queue_name=q1\ndevice_name=lp2\n");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(blockQueuesInText(readFile(at("/etc/printcap"))), (std::vector<std::string>{"q1"}));

    // With its block it is a queue: refused, nothing touched.
    std::string printcap = readFile(at("/etc/printcap"));
    shownMessages().clear();
    EXPECT_EQ(createVirtualQueue(queue), -1);
    EXPECT_TRUE(messageShown("Path exists: /var/spool/corvane/vir_queues/q1"));
    EXPECT_EQ(readFile(dir + "/.q1"), "queue_name=q1\ndevice_name=lp2\n");

    // A block without its directory: refused until rmvntque clears it.
    std::system(("rm -rf '" + dir + "'").c_str());
    shownMessages().clear();
    EXPECT_EQ(createVirtualQueue(queue), -1);
    EXPECT_TRUE(messageShown("ERROR: Queue q1 already exists."));
    EXPECT_NE(access(dir.c_str(), F_OK), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
    freeTree(queue);
}

// What a change or removal cut short leaves (its record, written before the
// queue stops): the next command that touches the queue finishes or
// undoes it, and says so.
TEST_F(Store, CutShortCommandsAreFinishedOrUndone)
{
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    const std::string dir = at("/var/spool/corvane/vir_queues/q1");
    const std::string record = recordPath("q1");
    const char* repaired =
        "Queue q1 was left half changed or half removed by a command that was cut short; it was "
        "put in order.\n";
    enum After { PUT_BACK, REMOVED, NOTHING };
    struct Case {
        const char* what;
        const char* record;       // the record's text
        const char* definition;   // the queue file's device
        const char* mainBlock;    // the device of /etc/printcap's block; null: none
        const char* localBlock;   // printcap.local's
        After after;
        const char* calls;        // the lpc calls that follow
        const char* device;       // the blocks' device after; null: no block
    } cases[] = {
        {"change cut after its printcap step", "command=change\nprinting=1\nspooling=1\nlocal=0\n",
         "lp1", "lp2", nullptr, PUT_BACK, "lpc reread all\nlpc up q1\n", "lp1"},
        {"change of a stopped queue cut after its definition file",
         "command=change\nprinting=0\nspooling=1\nlocal=1\n", "lp2", "lp2", "lp1", PUT_BACK,
         "lpc reread all\nlpc stop q1\nlpc enable q1\n", "lp2"},
        {"removal cut after the down", "command=remove\nprinting=1\nspooling=1\nlocal=0\n", "lp1",
         "lp1", nullptr, PUT_BACK, "lpc reread all\nlpc up q1\n", "lp1"},
        {"removal cut after printcap.local lost its block",
         "command=remove\nprinting=1\nspooling=1\nlocal=1\n", "lp1", "lp1", nullptr, PUT_BACK,
         "lpc reread all\nlpc up q1\n", "lp1"},
        {"removal cut after its printcap step", "command=remove\nprinting=1\nspooling=1\nlocal=1\n",
         "lp1", nullptr, "lp1", REMOVED, "lpc reread all\n", nullptr},
        {"record cut short while written", "", "lp1", "lp1", nullptr, NOTHING, "", "lp1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spooler("q1");
        writeFile(at("/etc/printcap"), "# host\n");
        writeFile(at("/etc/printcap.local"), "# local\n");
        mkdir(dir.c_str(), 0755);
        writeFile(dir + "/.q1", std::string("queue_name=q1\ndevice_name=") + c.definition + "\n");
        writeFile(record, c.record);
        if (c.mainBlock != nullptr)
            writePrintcapEntry("q1", c.mainBlock, "", "", "/etc/printcap");
        if (c.localBlock != nullptr)
            writePrintcapEntry("q1", c.localBlock, "", "", "/etc/printcap.local");
        std::string mainBefore = readFile(at("/etc/printcap"));
        writeFile(at("/calls"), "");
        shownMessages().clear();
        EXPECT_EQ(recoverQueue(queueFolder("q1")), c.after == PUT_BACK  ? QUEUE_PUT_BACK
                                      : c.after == REMOVED ? QUEUE_REMOVED
                                                           : QUEUE_IN_ORDER);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(messageShown(repaired), c.after != NOTHING);
        EXPECT_NE(access(record.c_str(), F_OK), 0);
        EXPECT_EQ(access(dir.c_str(), F_OK) == 0, c.after != REMOVED);
        for (const char* file : {"/etc/printcap", "/etc/printcap.local"}) {
            std::string text = readFile(at(file));
            bool wanted = c.device != nullptr &&
                          (std::string(file) == "/etc/printcap" || c.localBlock != nullptr ||
                           std::string(c.record).find("local=1") != std::string::npos);
            EXPECT_EQ(blockTraceInText(text, "q1"), wanted ? WHOLE_BLOCK : NO_BLOCK) << file;
            if (wanted)
                EXPECT_NE(text.find(std::string("\t:lp=/dev/.") + c.device + ":"),
                          std::string::npos)
                    << file;
        }
        // A block that says what the definition says stays byte for byte.
        if (c.mainBlock != nullptr && std::string(c.mainBlock) == c.definition)
            EXPECT_EQ(readFile(at("/etc/printcap")), mainBefore);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    // The commands: rmvntque completes a removal cut after its printcap
    // step and succeeds; mkvntque of the name then makes the queue afresh;
    // lsvntque puts a cut change in order before it lists the queue.
    spooler("q1");
    writeFile(at("/etc/printcap"), "# host\n");
    unlink(at("/etc/printcap.local").c_str());
    mkdir(dir.c_str(), 0755);
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
    writeFile(record, "command=remove\nprinting=1\nspooling=1\nlocal=0\n");
    EXPECT_EQ(removeVirtualQueue("q1"), 0);
    EXPECT_NE(access(dir.c_str(), F_OK), 0);
    mkdir(dir.c_str(), 0755);
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
    writeFile(record, "command=remove\nprinting=1\nspooling=1\nlocal=0\n");
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}});
    spooler("other");
    EXPECT_EQ(createVirtualQueue(queue), 0);
    EXPECT_EQ(readFile(dir + "/.q1"), "queue_name=q1\ndevice_name=lp2\n");
    EXPECT_NE(access(record.c_str(), F_OK), 0);
    writeFile(record, "command=change\nprinting=1\nspooling=1\nlocal=0\n");
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp3\n");
    spooler("q1");
    writeFile(at("/calls"), "");
    StringVector* names = listVirtualQueues();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::vector<std::string>(names->items, names->items + names->count),
              (std::vector<std::string>{"q1"}));
    StringVectorFree(&names);
    EXPECT_NE(readFile(at("/etc/printcap")).find("\t:lp=/dev/.lp3:"), std::string::npos);
    EXPECT_NE(calls().find("lpc up q1\n"), std::string::npos);
    EXPECT_NE(access(record.c_str(), F_OK), 0);
    freeTree(queue);
}

// A user other than root cannot read the records of commands cut short:
// what such a user can see tells a queue left half made or half removed
// (its directory without a block) or half changed (a block that says
// another device than the definition), or one the spooler has stopped or
// disabled (as a command cut short while it had the queue stopped or down
// leaves it); a queue in order says nothing.
TEST_F(Store, OtherUsersAreToldWhatTheyCanSee)
{
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const std::string dir = at("/var/spool/corvane/vir_queues/q1");
    const char* left = "ERROR: Queue q1 was left half made, half changed or half removed by a "
                       "command that was cut short; a queue command run by root puts it in "
                       "order.\n";
    const char* stopped = "Queue q1 does not print its jobs or does not take new ones (see \"lpc "
                          "status q1\"). Its administrator may have stopped it, or a queue "
                          "command that was cut short left it stopped: a queue command run by "
                          "root then starts it again as it was.\n";
    enum Said { Nothing = 0, Left = 1, Stopped = 2 };
    struct Case {
        const char* what;
        const char* block;     // the device of /etc/printcap's block; null: none
        bool record;           // a record of root's that the user cannot see
        const char* switches;  // printing and spooling as lpc status shows them
        Said said;
    } cases[] = {
        {"a queue in order", "lp1", false, "enabled enabled", Nothing},
        {"a queue in order with a record", "lp1", true, "enabled enabled", Nothing},
        {"a directory without a block", nullptr, false, "enabled enabled", Left},
        {"a block of another device than the definition", "lp2", true, "enabled enabled", Left},
        {"stopped", "lp1", true, "disabled enabled", Stopped},
        {"down", "lp1", true, "disabled disabled", Stopped},
        {"taking no jobs", "lp1", false, "enabled disabled", Stopped},
        {"a status that cannot be read", "lp1", true, "unknown unknown", Nothing},
    };
    spooler("q1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeProgram("/usr/sbin/lpc", {{"status q1", std::string(" Printer  Printing Spooling "
                                                                 "Jobs\nq1@localhost ") +
                                                         c.switches + " 0 none\n", 0}});
        writeFile(at("/etc/printcap"), "# host\n");
        mkdir(dir.c_str(), 0755);
        writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
        if (c.block != nullptr)
            ASSERT_EQ(writePrintcapEntry("q1", c.block, "", "", "/etc/printcap"), 0);
        if (c.record)
            writeFile(recordPath("q1"), "command=change\nprinting=1\nspooling=1\nlocal=0\n");
        pid_t child = fork();
        if (child == 0) {
            shownMessages().clear();
            if (seteuid(65534) != 0)
                _exit(9);
            QueueRecovery r = recoverQueue(queueFolder("q1"));
            const std::vector<Shown>& shown = shownMessages();
            if (shown.empty())
                _exit(r == QUEUE_IN_ORDER ? Nothing : 8);
            if (shown.size() == 1 && shown[0].text == left)
                _exit(r == QUEUE_LEFT ? Left : 8);
            if (shown.size() == 1 && shown[0].text == stopped)
                _exit(r == QUEUE_IN_ORDER ? Stopped : 8);
            _exit(8);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.said);
        unlink(recordPath("q1").c_str());
        std::system(("rm -rf '" + dir + "'").c_str());
    }
}

// A queue directory that cannot go is found before anything changes: the
// printcap, the queue's files and its switches stay as they were.
TEST_F(Store, RemovalRefusedWhenTheDirectoryCannotGo)
{
    spooler("q1");
    const std::string dir = at("/var/spool/corvane/vir_queues/q1");
    mkdir(dir.c_str(), 0755);
    writeFile(dir + "/.q1", "queue_name=q1\ndevice_name=lp1\n");
    mkdir((dir + "/held").c_str(), 0755);
    writeFile(dir + "/held/file", "x");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    std::string printcap = readFile(at("/etc/printcap"));
    writeFile(at("/calls"), "");
    shownMessages().clear();
    EXPECT_EQ(removeVirtualQueue("q1"), -1);
    EXPECT_TRUE(messageShown("Cannot unlink file /var/spool/corvane/vir_queues/q1."));
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{".q1", "held"}));
    EXPECT_EQ(calls().find("lpc down"), std::string::npos);
}

}  // namespace
