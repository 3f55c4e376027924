// Printcap blocks: exact text, removal by marker lines, the locked rewrite
// under concurrent writers, name checks, blocks edited by hand, device
// nodes and their boot entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/vstore_files.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

const std::string kDash = "#--------------------------------------------------------\n";

std::string expectedBlock(const std::string& nameLine, const std::string& stamp)
{
    return kDash + "# >>>>>>>>>>>> Start of entry for q1 <<<<<<<<<<<<<\n" + "#\n" +
           "# Printer Description: Office laser\n" + "#\n" + "# Added on\t   : " + stamp + kDash +
           nameLine + "\t:lp=/dev/.lp1:\\\n" + "\t:mx#0:pw#0:ph#0:sh:lf=/usr/adm/lpd-errs:\\\n" +
           "\t:if=/usr/corvane/bin/halvern_filter:\\\n" +
           "\t:sd=/var/spool/corvane/vir_queues/q1:\n" + "#\n" +
           "# >>>>>>>>>>>> End of entry for q1 <<<<<<<<<<<<<\n" + kDash;
}

TEST(PrintcapBlock, LinesAsWritten)
{
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string stamp = "Thu Jan  1 00:00:00 1970\n";
    struct Case {
        const char* aliases;
        std::string nameLine;
    } cases[] = {
        {"a1,a2", "q1|a1|a2:\\\n"},
        {"", "q1:\\\n"},
        {nullptr, "q1:\\\n"},
        {"solo", "q1|solo:\\\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printcapEntryText("q1", "lp1", c.aliases, "Office laser", 0),
                  expectedBlock(c.nameLine, stamp))
            << (c.aliases ? c.aliases : "(null)");
}

TEST(PrintcapBlock, RemovalByMarkerLines)
{
    const std::string head = "# host entries\nlp:\\\n\t:lp=/dev/lp0:\n";
    const std::string tail = "other:\\\n\t:sd=/var/spool/lpd/other:\n";
    std::string longName(120, 'x');
    struct Case {
        std::string queue;
        std::string before;
        bool found;
    } cases[] = {
        {"q1", head + printcapEntryText("q1", "d", "", "", 0) + tail, true},
        {"q1", head + printcapEntryText("q10", "d", "", "", 0) + tail, false},
        {longName, head + printcapEntryText(longName.c_str(), "d", "a", "", 0), true},
        // The block's end marker before its start marker is no block.
        {"q2", head + "# >>>>>>>>>>>> End of entry for q2 <<<<<<<<<<<<<\n" +
                   "# >>>>>>>>>>>> Start of entry for q2 <<<<<<<<<<<<<\n",
         false},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        EXPECT_EQ(removeBlockFromText(text, c.queue.c_str()), c.found) << c.queue;
        if (c.found) {
            EXPECT_EQ(text.find(c.queue + " <<<"), std::string::npos);
            EXPECT_EQ(text.substr(0, head.size()), head);
        } else {
            EXPECT_EQ(text, c.before);
        }
    }
    // Two blocks: removing the first leaves the second whole.
    std::string b2 = printcapEntryText("q2", "d2", "", "", 0);
    std::string both = head + printcapEntryText("q1", "d", "", "", 0) + b2;
    ASSERT_TRUE(removeBlockFromText(both, "q1"));
    EXPECT_EQ(both, head + b2);
}

// A block edited by hand (a marker line gone, or only the spool directory
// left) is told from a whole block and from none at all.
TEST(PrintcapBlock, TraceOfAQueue)
{
    std::string whole = printcapEntryText("q1", "lp1", "", "", 0);
    std::string other = printcapEntryText("q10", "lp1", "", "", 0);
    auto without = [&](const std::string& line) {
        std::string text = whole;
        text.erase(text.find(line), line.size());
        return text;
    };
    std::string start = printcapMarker("Start", "q1"), end = printcapMarker("End", "q1");
    struct Case {
        const char* what;
        std::string text;
        BlockTrace trace;
    } cases[] = {
        {"whole block", "# host\n" + whole, WHOLE_BLOCK},
        {"start marker gone", without(start), DAMAGED_BLOCK},
        {"end marker gone", without(end), DAMAGED_BLOCK},
        {"both markers gone", without(start).erase(without(start).find(end), end.size()),
         DAMAGED_BLOCK},
        {"markers in the wrong order", end + whole.substr(0, whole.find(end)), DAMAGED_BLOCK},
        {"nothing of it", "# host\n", NO_BLOCK},
        {"a queue whose name begins with it", other, NO_BLOCK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blockTraceInText(c.text, "q1"), c.trace) << c.what;
}

TEST(PrintcapNames, Checks)
{
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"lp1", true},   {"queue-2_x", true}, {"", false},     {".hidden", false},
        {"a/b", false},  {"a:b", false},      {"a|b", false},  {"a\\b", false},
        {"a#b", false},  {"a\nb", false},     {"a\tb", false}, {"..", false},
        {"x.y", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkStoreName(c.name), c.ok) << c.name;
    EXPECT_TRUE(checkAliasList(""));
    EXPECT_TRUE(checkAliasList("a1,a2"));
    EXPECT_FALSE(checkAliasList("a1,"));
    EXPECT_FALSE(checkAliasList("a1,,a2"));
    EXPECT_FALSE(checkAliasList("a1,b:c"));
    EXPECT_TRUE(checkLineText("Office laser, 2nd floor"));
    EXPECT_FALSE(checkLineText("two\nlines"));
    EXPECT_TRUE(checkLineText("C:\\"));
    EXPECT_FALSE(checkDescription("ends in \\"));
    EXPECT_TRUE(checkDescription("Office laser"));
}

class PrintcapFile : public StoreTest {};

TEST_F(PrintcapFile, AppendThenRemoveRestoresTheFile)
{
    const std::string before = "# printcap of the host\nlp:\\\n\t:lp=/dev/lp0:\n";
    writeFile(at("/etc/printcap"), before, 0600);
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "a1", "desc", "/etc/printcap"), 0);
    std::string with = readFile(at("/etc/printcap"));
    EXPECT_EQ(with.substr(0, before.size()), before);
    EXPECT_NE(with.find("q1|a1:\\\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(at("/etc/printcap").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(removePrintcapEntry("q1", "/etc/printcap"), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
    // Nothing to remove: message 536 and the file stays as it is.
    shownMessages().clear();
    EXPECT_EQ(removePrintcapEntry("q1", "/etc/printcap"), -1);
    EXPECT_TRUE(messageShown("Error during modification of: /etc/printcap"));
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
    // No temporary files stay behind.
    std::string listing;
    EXPECT_EQ(std::system(("test $(ls -A '" + at("/etc") + "' | wc -l) = 1").c_str()), 0);
}

TEST_F(PrintcapFile, LocalFileOnlyWhenRegular)
{
    writeFile(at("/etc/printcap"), "");
    NodePtr* tree = makeTree({{"device_name", "lp1"}, {"aliases_list", "x,y"}, {"printer_desc", "d"}});
    ASSERT_EQ(addPrintcapEntries("q1", tree), 0);
    EXPECT_NE(readFile(at("/etc/printcap")).find("q1|x|y:"), std::string::npos);
    EXPECT_NE(access(at("/etc/printcap.local").c_str(), F_OK), 0);
    writeFile(at("/etc/printcap.local"), "# local\n");
    ASSERT_EQ(addPrintcapEntries("q2", tree), 0);
    EXPECT_NE(readFile(at("/etc/printcap.local")).find("q2|x|y:"), std::string::npos);
    EXPECT_EQ(readFile(at("/etc/printcap.local")).find("q1"), std::string::npos);
    freeTree(tree);
}

TEST_F(PrintcapFile, ReplaceKeepsOldBlockWhenAbsent)
{
    writeFile(at("/etc/printcap"), "lp:\\\n\t:lp=/dev/lp0:\n");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    ASSERT_EQ(replacePrintcapBlock("q1", "lp2", "b1", "", "/etc/printcap"), 0);
    std::string text = readFile(at("/etc/printcap"));
    EXPECT_NE(text.find("q1|b1:\\\n\t:lp=/dev/.lp2:"), std::string::npos);
    EXPECT_EQ(text.find("/dev/.lp1"), std::string::npos);
    std::string before = text;
    EXPECT_EQ(replacePrintcapBlock("q9", "lp2", "", "", "/etc/printcap"), -1);
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
    // A bad alias never reaches the file.
    EXPECT_EQ(replacePrintcapBlock("q1", "lp2", "b:1", "", "/etc/printcap"), -1);
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
}

TEST_F(PrintcapFile, ConcurrentWritersLoseNothing)
{
    writeFile(at("/etc/printcap"), "# head\n");
    const int n = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < n; i++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string q = "cq" + std::to_string(i);
            _exit(writePrintcapEntry(q.c_str(), "d", "", "", "/etc/printcap") == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text = readFile(at("/etc/printcap"));
    for (int i = 0; i < n; i++) {
        std::string marker = "Start of entry for cq" + std::to_string(i) + " <";
        size_t first = text.find(marker);
        EXPECT_NE(first, std::string::npos) << i;
        EXPECT_EQ(text.find(marker, first + 1), std::string::npos) << i;
    }
    EXPECT_EQ(text.substr(0, 7), "# head\n");
}

// A replaced block can be put back: the file is as it was but for the
// block's place at its end.
TEST_F(PrintcapFile, ReplacedBlockPutBack)
{
    writeFile(at("/etc/printcap"), "# host\n");
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "a1", "d", "/etc/printcap"), 0);
    std::string before = readFile(at("/etc/printcap"));
    std::string old;
    ASSERT_EQ(replacePrintcapBlock("q1", "lp2", "", "", "/etc/printcap", &old), 0);
    EXPECT_EQ("# host\n" + old, before);
    ASSERT_EQ(putBackPrintcapBlock("q1", old, "/etc/printcap"), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), before);
}

// What checkPrintcapBlocks lets through, for a change (the block must be
// in /etc/printcap) and a removal; a refusal names the file.
TEST_F(PrintcapFile, BlocksCheckedBeforeAChange)
{
    std::string whole = printcapEntryText("q1", "lp1", "", "", 0);
    std::string damaged = whole;
    std::string end = printcapMarker("End", "q1");
    damaged.erase(damaged.find(end), end.size());
    struct Case {
        const char* what;
        std::string main, local;  // local: "-" for no printcap.local
        int change, removal;
        const char* named;
    } cases[] = {
        {"whole in printcap", whole, "-", 0, 0, nullptr},
        {"whole in both", whole, whole, 0, 0, nullptr},
        {"damaged in printcap", damaged, "-", -1, -1, "/etc/printcap\n"},
        {"damaged in printcap.local", whole, damaged, -1, -1, "/etc/printcap.local\n"},
        {"only in printcap.local", "# host\n", whole, -1, 0, "/etc/printcap\n"},
    };
    for (const Case& c : cases) {
        writeFile(at("/etc/printcap"), c.main);
        unlink(at("/etc/printcap.local").c_str());
        if (std::string(c.local) != "-")
            writeFile(at("/etc/printcap.local"), c.local);
        shownMessages().clear();
        EXPECT_EQ(checkPrintcapBlocks("q1", true), c.change) << c.what;
        EXPECT_EQ(checkPrintcapBlocks("q1", false), c.removal) << c.what;
        if (c.named != nullptr)
            EXPECT_TRUE(messageShown(std::string("Error during modification of: ") + c.named))
                << c.what;
        else
            EXPECT_TRUE(shownMessages().empty()) << c.what;
    }
}

TEST_F(PrintcapFile, DeviceNode)
{
    // Making device nodes needs root, as the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    ASSERT_EQ(makeDeviceNode("lp1"), 0);
    struct stat st, null;
    ASSERT_EQ(lstat(at("/dev/.lp1").c_str(), &st), 0);
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, null.st_rdev);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(makeDeviceNode("lp1"), 0);
    // A plain file in the node's place is not taken for the node.
    writeFile(at("/dev/.lp2"), "x");
    EXPECT_EQ(makeDeviceNode("lp2"), -1);
    EXPECT_EQ(makeDeviceNode("../etc"), -1);
}

// A missing node is made again and said so; one that cannot be made is
// said to be missing.
TEST_F(PrintcapFile, NodeMadeAgainWhenMissing)
{
    // Making device nodes needs root, as the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    struct Case {
        const char* what;
        const char* before;  // "node", "none" or "file"
        int result;
        const char* message;
    } cases[] = {
        {"node there", "node", 0, nullptr},
        {"node gone", "none", 1,
         "The device node /dev/.lp1 of device lp1 was missing and was made again.\n"},
        {"a plain file in its place", "file", -1,
         "ERROR: The device node /dev/.lp1 of device lp1 is missing and could not be made.\n"},
    };
    for (const Case& c : cases) {
        unlink(at("/dev/.lp1").c_str());
        if (std::string(c.before) == "node")
            ASSERT_EQ(makeDeviceNode("lp1"), 0);
        else if (std::string(c.before) == "file")
            writeFile(at("/dev/.lp1"), "x");
        shownMessages().clear();
        EXPECT_EQ(repairDeviceNode("lp1"), c.result) << c.what;
        if (c.message != nullptr) {
            ASSERT_EQ(shownMessages().size(), 1u) << c.what;
            EXPECT_EQ(shownMessages()[0].text, c.message) << c.what;
        } else {
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        }
        struct stat st;
        EXPECT_EQ(lstat(at("/dev/.lp1").c_str(), &st) == 0 && S_ISCHR(st.st_mode),
                  c.result >= 0) << c.what;
    }
}

// The boot entry makes the node again as it was made; it goes with the
// device.
TEST_F(PrintcapFile, BootEntry)
{
    EXPECT_EQ(bootEntryText("a%b c", 0666, "root", "lp", 1, 3),
              "# Node of the Corvane print device a%b c, made again at every boot.\n"
              "c /dev/.a%%b\\x20c 0666 root lp - 1:3\n");
    // Making device nodes needs root, as the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    shownMessages().clear();
    EXPECT_EQ(writeBootEntry("lp1"), -1);
    EXPECT_TRUE(messageShown("The device node /dev/.lp1 of device lp1 is missing"));
    ASSERT_EQ(makeDeviceNode("lp1"), 0);
    bool created = false;
    ASSERT_EQ(writeBootEntry("lp1", &created), 0);
    EXPECT_TRUE(created);
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    std::string line = "c /dev/.lp1 0666 root root - " + std::to_string(major(null.st_rdev)) +
                       ":" + std::to_string(minor(null.st_rdev)) + "\n";
    std::string text = readFile(at("/etc/tmpfiles.d/corvane-lp1.conf"));
    EXPECT_NE(text.find("\n" + line), std::string::npos) << text;
    ASSERT_EQ(writeBootEntry("lp1", &created), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(listDir(at("/etc/tmpfiles.d")), (std::vector<std::string>{"corvane-lp1.conf"}));
    ASSERT_EQ(removeBootEntry("lp1"), 0);
    EXPECT_EQ(listDir(at("/etc/tmpfiles.d")), std::vector<std::string>{});
    EXPECT_EQ(removeBootEntry("lp1"), 0);
}

}  // namespace
