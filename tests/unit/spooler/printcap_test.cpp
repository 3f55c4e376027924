// Printcap blocks: exact text, removal by marker lines, the locked rewrite
// under concurrent writers, name checks, blocks edited by hand, device
// nodes and their boot entries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"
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

// Blocks that an administrator copied, renamed or pasted into another: a
// block whose markers appear twice, that holds another queue's marker or
// an entry of another name, or whose queue has an entry outside it, is
// never taken out or replaced; a block pasted whole into another is its
// own, and taking it out leaves the other's lines.
TEST(PrintcapBlock, CopiedAndNestedBlocks)
{
    std::string a = printcapEntryText("qa", "lp1", "", "", 0);
    std::string b = printcapEntryText("qb", "lp1", "", "", 0);
    std::string host = "# host\nhostlp:\\\n\t:sd=/var/spool/lpd/hostlp:\n";
    // qa's block copied with its markers and its entry renamed qacopy, with
    // its own spool directory.
    std::string copy = a;
    for (const char* from : {"qa:\\", "vir_queues/qa:"}) {
        std::string to = from;
        to.replace(to.find("qa"), 2, "qacopy");
        copy.replace(copy.find(from), std::string(from).size(), to);
    }
    std::string aEnd = printcapMarker("End", "qa");
    std::string aHead = a.substr(0, a.find(aEnd));   // qa's block up to its End marker
    std::string aTail = a.substr(a.find(aEnd));      // its End marker and frame
    std::string dosA = a;
    for (size_t at = dosA.find('\n'); at != std::string::npos; at = dosA.find('\n', at + 2))
        dosA.replace(at, 1, "\r\n");
    std::string stray = "qa:\\\n\t:sd=/var/spool/lpd/elsewhere:\n";
    struct Case {
        const char* what;
        std::string text;
        BlockTrace qa, qb;
    } cases[] = {
        {"two blocks", host + a + b, WHOLE_BLOCK, WHOLE_BLOCK},
        {"qa's block twice", host + a + a, DAMAGED_BLOCK, NO_BLOCK},
        {"qa's block copied and renamed", host + a + copy, DAMAGED_BLOCK, NO_BLOCK},
        {"the copy alone", host + copy, DAMAGED_BLOCK, NO_BLOCK},
        {"qb's block pasted inside qa's", host + aHead + b + aTail, DAMAGED_BLOCK, WHOLE_BLOCK},
        {"qa's End marker moved below qb's block", host + aHead + kDash + b + aEnd, DAMAGED_BLOCK,
         WHOLE_BLOCK},
        {"an entry of qa outside its block", host + a + stray, DAMAGED_BLOCK, NO_BLOCK},
        {"DOS line ends", host + dosA, DAMAGED_BLOCK, NO_BLOCK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockTraceInText(c.text, "qa"), c.qa) << c.what;
        EXPECT_EQ(blockTraceInText(c.text, "qb"), c.qb) << c.what;
        std::string text = c.text;
        EXPECT_EQ(removeBlockFromText(text, "qa"), c.qa == WHOLE_BLOCK) << c.what;
        if (c.qa != WHOLE_BLOCK)
            EXPECT_EQ(text, c.text) << c.what;
    }
    // qb taken out of qa's block leaves qa's lines as they were.
    std::string nested = host + aHead + b + aTail;
    ASSERT_TRUE(removeBlockFromText(nested, "qb"));
    EXPECT_EQ(nested, host + a);
    EXPECT_EQ(blockTraceInText(nested, "qa"), WHOLE_BLOCK);
    EXPECT_EQ(blockQueuesInText(host + a + copy + b), std::vector<std::string>{"qb"});
    EXPECT_TRUE(hasDosLineEnds(dosA));
    EXPECT_FALSE(hasDosLineEnds(a));
}

// Site entries around a block, read as either spooler reads them: an entry
// outside the block that carries the queue's name (first, as an alias, on
// a continued line or on an LPRng alias line) or that a spooler reads with
// the queue's spool directory makes the block one edited by hand; comments
// never do, nor names that merely begin with the queue's, nor inclusions.
TEST(PrintcapBlock, SiteEntriesAroundTheBlock)
{
    std::string a = printcapEntryText("qa", "lp1", "a1", "", 0);
    std::string host = "# host\nhostlp:\\\n\t:sd=/var/spool/lpd/hostlp:\n";
    std::string sd = "\t:sd=/var/spool/corvane/vir_queues/qa:";
    std::string commented = "#qa:\\\n#\t:lp=/dev/.lp1:\\\n#" + sd + "\n";
    struct Case {
        const char* what;
        std::string text;
        BlockTrace trace;
    } cases[] = {
        {"the queue's name as an alias above", "newlp|qa:\\\n\t:sd=/var/spool/lpd/newlp:\n" + a,
         DAMAGED_BLOCK},
        {"as an alias below", a + "newlp|old|qa:\\\n\t:sd=/var/spool/lpd/newlp:\n",
         DAMAGED_BLOCK},
        {"as an alias on a continued name line",
         "newlp|\\\nqa:\\\n\t:sd=/var/spool/lpd/newlp:\n" + a, DAMAGED_BLOCK},
        {"on an LPRng alias line", "newlp\n |qa\n :sd=/var/spool/lpd/newlp:\n" + a,
         DAMAGED_BLOCK},
        {"with blanks around it", "newlp| qa :\\\n\t:sh:\n" + a, DAMAGED_BLOCK},
        {"names that begin with it", "newlp|qa2|xqa:\\\n\t:sh:\n" + a, WHOLE_BLOCK},
        {"the queue's alias elsewhere", "newlp|a1:\\\n\t:sh:\n" + a, WHOLE_BLOCK},
        {"an alias in a comment", "#newlp|qa:\\\n#\t:sd=/var/spool/lpd/newlp:\n" + a, WHOLE_BLOCK},
        {"the entry commented out, above", commented + a, WHOLE_BLOCK},
        {"the entry commented out, no block", host + commented, NO_BLOCK},
        {"a commented field line, no block", host + "# old\n#" + sd + "\\\n", NO_BLOCK},
        // BSD reads a "#" line after a continued line as part of the entry.
        {"a commented field line in a continued site entry",
         host.substr(0, host.size() - 1) + "\\\n#" + sd + "\\\n\t:sh:\n" + a, DAMAGED_BLOCK},
        // LPRng reads a field line after a comment as part of the entry before.
        {"a field line after a continued comment",
         "site:\\\n\t:sh:\\\n#old:\\\n" + sd + "\n" + a, DAMAGED_BLOCK},
        {"an entry that includes the queue", "site:\\\n\t:tc=qa:\n" + a, WHOLE_BLOCK},
        // A file without the block (printcap.local) is read alike.
        {"as an alias, no block", host + "newlp|qa:\\\n\t:sh:\n", DAMAGED_BLOCK},
        {"as a first name, no block", host + "qa:\\\n\t:sh:\n", DAMAGED_BLOCK},
        {"names that begin with it, no block", host + "newlp|qa2|xqa:\\\n\t:sh:\n", NO_BLOCK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockTraceInText(c.text, "qa"), c.trace) << c.what;
        std::string text = c.text;
        EXPECT_EQ(removeBlockFromText(text, "qa"), c.trace == WHOLE_BLOCK) << c.what;
        if (c.trace == WHOLE_BLOCK)
            EXPECT_EQ(text + a, c.text) << c.what;
        else
            EXPECT_EQ(text, c.text) << c.what;
    }
}

// A block at the end of a file that lacks its final newline goes whole,
// its last dashed line too, and what is left or written after is
// well-formed.
TEST(PrintcapBlock, BlockAtTheEndWithoutNewline)
{
    std::string head = "# host\nhostlp:\\\n\t:sd=/var/spool/lpd/hostlp:\n";
    std::string a = printcapEntryText("qa", "lp1", "", "", 0);
    std::string cut = a.substr(0, a.size() - 1);  // without its final newline
    std::string noFrame = a.substr(0, a.rfind(kDash));
    struct Case {
        const char* what;
        std::string text;
        std::string block;  // what goes
    } cases[] = {
        {"dashed line without newline", head + cut, cut},
        {"End marker without newline", head + noFrame.substr(0, noFrame.size() - 1),
         noFrame.substr(0, noFrame.size() - 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockTraceInText(c.text, "qa"), WHOLE_BLOCK) << c.what;
        EXPECT_EQ(blockQueuesInText(c.text), std::vector<std::string>{"qa"}) << c.what;
        std::string text = c.text, taken;
        ASSERT_TRUE(removeBlockFromText(text, "qa", &taken)) << c.what;
        EXPECT_EQ(text, head) << c.what;
        EXPECT_EQ(taken, c.block) << c.what;
    }
}

// The entries outside a queue's block that include one of the names; the
// names the block's entry carries.
TEST(PrintcapBlock, Inclusions)
{
    std::string a = printcapEntryText("qa", "lp1", "a1,a2", "", 0);
    using Found = std::vector<PrintcapInclusion>;
    const std::vector<std::string> names{"qa", "a1", "a2"};
    struct Case {
        const char* what;
        std::string text;
        Found found;
    } cases[] = {
        {"none", "site:\\\n\t:sh:\n" + a, {}},
        {"the queue's name", "site:\\\n\t:lp=/dev/null:\\\n\t:tc=qa:\n" + a, {{"site", "qa"}}},
        {"an alias, below the block", a + "site|s2:\\\n\t:tc=a2:\n", {{"site", "a2"}}},
        {"two entries", "s1:tc=qa:\n" + a + "s2:tc=a1:\n", {{"s1", "qa"}, {"s2", "a1"}}},
        {"in a comment", "#s1:tc=qa:\n" + a, {}},
        {"a name that begins with it", "s1:tc=qa2:\n" + a, {}},
        {"without a block", "s1:tc=qa:\n", {{"s1", "qa"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inclusionsInText(c.text, "qa", names), c.found) << c.what;
    EXPECT_EQ(blockNamesInText("site:\\\n\t:tc=qa:\n" + a, "qa"), names);
    EXPECT_EQ(blockNamesInText("# host\n", "qa"), std::vector<std::string>{});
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
    for (const Case& c : cases) {
        EXPECT_EQ(checkStoreName(c.name), c.ok) << c.name;
        // Taken into the store's type: checked with the refusal's message,
        // tested without one; what passes is the name as given.
        shownMessages().clear();
        std::optional<StoreName> tested = StoreName::tested(c.name);
        EXPECT_TRUE(shownMessages().empty()) << c.name;
        std::optional<StoreName> checked = StoreName::checked(c.name);
        EXPECT_EQ(shownMessages().empty(), c.ok) << c.name;
        EXPECT_EQ(tested.has_value(), c.ok) << c.name;
        EXPECT_EQ(checked.has_value(), c.ok) << c.name;
        if (checked)
            EXPECT_EQ(checked->str(), c.name);
    }
    // A queue's folder names its directory and definition file, and is
    // handed on, never copied (it owns the descriptor of vir_queues).
    static_assert(!std::is_copy_constructible_v<QueueFolder>);
    QueueFolder folder = queueFolder("x.y");
    EXPECT_EQ(folder.dirPath(), queueDirPath("x.y"));
    EXPECT_EQ(folder.filePath(), queueFilePath("x.y"));
    EXPECT_EQ(folder.fileName(), ".x.y");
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

// A line text (a description) is checked by the locale's characters: a
// letter whose bytes include 0x80 to 0x9F passes, a control character or a
// byte of no character is refused naming it as written out, never "?".
TEST(PrintcapNames, LineTextByCharacter)
{
    NLSFillTable();
    const char* gbk = CompiledLocales::make("zh_CN.GBK", "zh_CN", "GBK");
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(gbk, nullptr);
    ASSERT_NE(latin1, nullptr);
    struct Case {
        const char* locale;
        std::string text;
        const char* refused;  // the message's character, null when it passes
    } cases[] = {
        {"C.UTF-8", "Drucker \xc4\x80 2", nullptr},
        {"C.UTF-8", "Imprimante \xc3\xa9tage 1", nullptr},
        {"C.UTF-8", "x\xc2\x85y", "\\xc2\\x85"},
        {"C.UTF-8", "x\x1b[2Jy", "\\x1b"},
        {"C.UTF-8", "x\x7f", "\\x7f"},
        {"C.UTF-8", "x\xffy", "\\xff"},
        {"C.UTF-8", "x\xe2\x80\xa8y", "\\xe2\\x80\\xa8"},
        {gbk, "\x81\x40\xb4\xf2\xd3\xa1", nullptr},
        {gbk, "\xb4\xf2\n", "\\x0a"},
        {latin1, "Drucker B\xfcro", nullptr},
        {latin1, "x\x85", "\\x85"},
        {"C", "caf\xc3\xa9", nullptr},
        {"C", "x\x9b" "1m", "\\x9b"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        shownMessages().clear();
        EXPECT_EQ(checkLineText(c.text.c_str()), c.refused == nullptr) << c.locale << " " << c.text;
        if (c.refused == nullptr)
            continue;
        ASSERT_EQ(shownMessages().size(), 1u) << c.locale << " " << c.text;
        EXPECT_EQ(shownMessages()[0].text,
                  std::string("ERROR: \"") + c.refused + "\" is not a valid character.\n")
            << c.locale;
    }
}

class PrintcapFile : public StoreTest {
protected:
    // /etc/printcap with the text; /etc/printcap.local with its own, or
    // none for "-".
    void writePrintcaps(const std::string& main, const std::string& local)
    {
        writeFile(at("/etc/printcap"), main);
        unlink(at("/etc/printcap.local").c_str());
        if (local != "-")
            writeFile(at("/etc/printcap.local"), local);
    }
};

TEST_F(PrintcapFile, AppendThenRemoveRestoresTheFile)
{
    const std::string before = "# printcap of the host\nlp:\\\n\t:lp=/dev/lp0:\n";
    writeFile(at("/etc/printcap"), before, 0600);
    ASSERT_EQ(writePrintcapEntry("q1", "lp1", "a1", "desc", "/etc/printcap"), 0);
    std::string with = readFile(at("/etc/printcap"));
    EXPECT_EQ(with.substr(0, before.size()), before);
    EXPECT_NE(with.find("q1|a1:\\\n"), std::string::npos);
    // The administrator's mode stays.
    struct stat st;
    ASSERT_EQ(stat(at("/etc/printcap").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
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

// What stands as /etc/printcap.local: a link into root's folders is
// followed as the printcap's is (the queue's block goes to the file it
// names, and a name an entry there carries is taken); anything else the
// rule does not take is named before anything changes, never passed over.
TEST_F(PrintcapFile, LocalFileByTheRule)
{
    const std::string local = at("/etc/printcap.local");
    const std::string site = at("/etc/site/printcap.local");
    struct Case {
        const char* what;
        std::function<void()> make;
        bool taken;         // printcap.local is there: blocks go into site
        const char* named;  // the refusal names this (null: none)
    } cases[] = {
        {"a link into a folder of root's",
         [&] { ASSERT_EQ(symlink("site/printcap.local", local.c_str()), 0); }, true, nullptr},
        {"a link to nothing", [&] { ASSERT_EQ(symlink("site/none", local.c_str()), 0); }, false,
         nullptr},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(local.c_str(), 0644), 0); }, false,
         "is not a regular file"},
        {"a link into another account's folder",
         [&] {
             ASSERT_EQ(chown(at("/etc/site").c_str(), 4000000, 4000000), 0);
             ASSERT_EQ(symlink("site/printcap.local", local.c_str()), 0);
         },
         false, "belongs to 4000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("rm -rf '" + local + "' '" + at("/etc/site") + "'").c_str()), 0);
        ASSERT_EQ(mkdir(at("/etc/site").c_str(), 0755), 0);
        writeFile(at("/etc/printcap"), "");
        writeFile(site, "lp|shared:\\\n\t:lp=/dev/lp0:\n");
        c.make();
        shownMessages().clear();
        EXPECT_EQ(checkPrintcapFiles(), c.named ? -1 : 0);
        EXPECT_EQ(c.named != nullptr && messageShown(c.named), c.named != nullptr);
        if (c.named != nullptr)
            EXPECT_TRUE(messageShown("/etc/printcap.local")) << shownMessages()[0].text;
        EXPECT_EQ(printcapLocalExists(), c.taken);
        EXPECT_EQ(printcapCarriesName("shared"), c.taken);
        if (!c.taken)
            continue;
        NodePtr* tree = makeTree({{"device_name", "lp1"}, {"aliases_list", ""}, {"printer_desc", "d"}});
        ASSERT_EQ(addPrintcapEntries("q1", tree), 0);
        freeTree(tree);
        EXPECT_NE(readFile(site).find("q1:\\\n"), std::string::npos);
        struct stat st;
        ASSERT_EQ(lstat(local.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    ASSERT_EQ(std::system(("rm -rf '" + local + "' '" + at("/etc/site") + "'").c_str()), 0);
}

// A rewrite lock that cannot be taken: its message alone, the printcap
// as it was.
TEST_F(PrintcapFile, ABrokenLockSaysSoAlone)
{
    writeFile(at("/etc/printcap"), "# host\n");
    const std::string lock = at("/var/lib/corvane/rewrite.lock");
    ASSERT_EQ(std::system(("mkdir -p '" + lock + "'").c_str()), 0);
    shownMessages().clear();
    EXPECT_EQ(writePrintcapEntry("q1", "lp1", "", "d", "/etc/printcap"), -1);
    rmdir(lock.c_str());
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text.compare(0, 15, "ERROR: The lock"), 0)
        << shownMessages()[0].text;
    EXPECT_EQ(readFile(at("/etc/printcap")), "# host\n");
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
    ASSERT_EQ(putBackPrintcapBlock(storeName("q1"), old, "/etc/printcap"), 0);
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
    std::string dos = whole;
    for (size_t at = dos.find('\n'); at != std::string::npos; at = dos.find('\n', at + 2))
        dos.replace(at, 1, "\r\n");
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
        {"twice in printcap", whole + whole, "-", -1, -1, "/etc/printcap\n"},
        {"its name as an alias in printcap.local", whole, "newlp|q1:\\\n\t:sh:\n", -1, -1,
         "/etc/printcap.local\n"},
        {"DOS line ends", dos, "-", -1, -1, "/etc/printcap\n"},
    };
    for (const Case& c : cases) {
        writePrintcaps(c.main, c.local);
        shownMessages().clear();
        EXPECT_EQ(checkPrintcapBlocks("q1", true), c.change) << c.what;
        EXPECT_EQ(checkPrintcapBlocks("q1", false), c.removal) << c.what;
        if (c.named != nullptr)
            EXPECT_TRUE(messageShown(std::string("Error during modification of: ") + c.named))
                << c.what;
        else
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        // The reason is named where the file has DOS line ends.
        EXPECT_EQ(messageShown("ERROR: /etc/printcap has DOS line ends (a carriage return "
                               "before each line feed); printcap lines must end in a line "
                               "feed alone.\n"),
                  c.main == dos)
            << c.what;
    }
}

// What checkPrintcapInclusions lets through: a removal takes every name of
// the queue's blocks away, a change only the aliases it drops; a refusal
// names the entry, its file, the queue and the name included.
TEST_F(PrintcapFile, InclusionsCheckedBeforeAChange)
{
    std::string q1 = printcapEntryText("q1", "lp1", "a1,a2", "", 0);
    std::string site = "site:\\\n\t:lp=/dev/null:\\\n\t:tc=";
    struct Case {
        const char* what;
        std::string main, local;  // local: "-" for no printcap.local
        const char* kept;         // the aliases a change keeps; null: a removal
        const char* refusal;      // null: let through
    } cases[] = {
        {"nothing includes it, removal", q1, "-", nullptr, nullptr},
        {"its name included, removal", site + "q1:\n" + q1, "-", nullptr,
         "ERROR: The printcap entry site in /etc/printcap includes queue q1 (tc=q1); change or "
         "remove that entry first.\n"},
        {"its name included, change", site + "q1:\n" + q1, "-", "", nullptr},
        {"an alias included, removal", q1 + site + "a2:\n", "-", nullptr,
         "ERROR: The printcap entry site in /etc/printcap includes queue q1 (tc=a2); change or "
         "remove that entry first.\n"},
        {"an alias included, change keeping it", q1 + site + "a2:\n", "-", "a2,a3", nullptr},
        {"an alias included, change dropping it", q1 + site + "a2:\n", "-", "a1",
         "ERROR: The printcap entry site in /etc/printcap includes queue q1 (tc=a2); change or "
         "remove that entry first.\n"},
        {"included in printcap.local", q1, q1 + site + "q1:\n", nullptr,
         "ERROR: The printcap entry site in /etc/printcap.local includes queue q1 (tc=q1); "
         "change or remove that entry first.\n"},
        // Without a block of the queue nothing of it goes: a site entry of
        // the name is the site's own.
        {"no block, a site entry of the name included",
         "q1:\\\n\t:sh:\n" + site + "q1:\n", "-", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        writePrintcaps(c.main, c.local);
        shownMessages().clear();
        EXPECT_EQ(checkPrintcapInclusions("q1", c.kept), c.refusal ? -1 : 0) << c.what;
        if (c.refusal != nullptr) {
            ASSERT_EQ(shownMessages().size(), 1u) << c.what;
            EXPECT_EQ(shownMessages()[0].text, c.refusal) << c.what;
        } else {
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        }
        EXPECT_EQ(readFile(at("/etc/printcap")), c.main) << c.what;
    }
}

// A block at the end of a file without its final newline is replaced and
// removed whole: no dashed line stays, and the file ends in a newline.
TEST_F(PrintcapFile, BlockAtTheEndWithoutNewline)
{
    const std::string head = "# host\nhostlp:\\\n\t:sd=/var/spool/lpd/hostlp:\n";
    std::string old = printcapEntryText("q1", "lp1", "", "", 0);
    old.pop_back();
    writeFile(at("/etc/printcap"), head + old);
    ASSERT_EQ(replacePrintcapBlock("q1", "lp2", "", "", "/etc/printcap"), 0);
    std::string text = readFile(at("/etc/printcap"));
    std::string block = text.substr(std::min(head.size(), text.size()));
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(block.substr(0, kDash.size()), kDash) << text;
    EXPECT_EQ(block.find(kDash + kDash), std::string::npos) << text;
    EXPECT_NE(block.find("\t:lp=/dev/.lp2:"), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(blockQueuesInText(text), std::vector<std::string>{"q1"});
    writeFile(at("/etc/printcap"), head + old);
    ASSERT_EQ(removePrintcapEntry("q1", "/etc/printcap"), 0);
    EXPECT_EQ(readFile(at("/etc/printcap")), head);
    writeFile(at("/etc/printcap"), head + old);
    ASSERT_EQ(syncPrintcapBlock("q1", "lp1", "", "", "/etc/printcap"), 0);
    text = readFile(at("/etc/printcap"));
    EXPECT_EQ(text.find(kDash + kDash), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(blockQueuesInText(text), std::vector<std::string>{"q1"});
}

// A file is made to hold the queue's block for its values: the same block
// stays byte for byte, another is replaced, none is appended, a damaged
// one is refused.
TEST_F(PrintcapFile, BlockFollowsItsValues)
{
    std::string lp1 = printcapEntryText("q1", "lp1", "a1", "desc", 0);
    std::string lp2 = printcapEntryText("q1", "lp2", "a1", "desc", 0);
    std::string tail = "# after\n";
    struct Case {
        const char* what;
        std::string before;
        int result;
        const char* device;  // in the block after; null: the file as it was
    } cases[] = {
        {"same block", "# host\n" + lp1 + tail, 0, nullptr},
        {"other device", "# host\n" + lp2 + tail, 0, "lp1"},
        {"no block", "# host\n", 0, "lp1"},
        {"twice", "# host\n" + lp2 + lp2, -1, nullptr},
    };
    for (const Case& c : cases) {
        writeFile(at("/etc/printcap"), c.before);
        shownMessages().clear();
        EXPECT_EQ(syncPrintcapBlock("q1", "lp1", "a1", "desc", "/etc/printcap"), c.result)
            << c.what;
        std::string after = readFile(at("/etc/printcap"));
        if (c.device == nullptr) {
            EXPECT_EQ(after, c.before) << c.what;
            continue;
        }
        EXPECT_EQ(blockTraceInText(after, "q1"), WHOLE_BLOCK) << c.what;
        EXPECT_NE(after.find(std::string("\t:lp=/dev/.") + c.device + ":"), std::string::npos)
            << c.what;
        EXPECT_EQ(after.find("q1|a1:\\\n"), after.rfind("q1|a1:\\\n")) << c.what;
    }
    EXPECT_TRUE(messageShown("Error during modification of: /etc/printcap"));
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
    EXPECT_EQ(makeDeviceNode("../etc"), -1);
    // What a new device finds in its node's place: a node of its number
    // (left by a removed device) is taken back to a new device's node;
    // anything else is refused and left as it is.
    struct Case {
        const char* what;
        const char* before;  // "leftover", "other number", "file"
        int result;
    } cases[] = {
        {"leftover node of another mode and owner", "leftover", 0},
        {"node of another number", "other number", -1},
        {"a plain file", "file", -1},
    };
    for (const Case& c : cases) {
        std::string path = at("/dev/.lp2");
        unlink(path.c_str());
        std::string before = c.before;
        if (before == "file")
            writeFile(path, "x");
        else
            ASSERT_EQ(makeNodeAt(path, 0600, before == "leftover" ? null.st_rdev : makedev(1, 5),
                                 4242, 4343), 0);
        struct stat was;
        ASSERT_EQ(lstat(path.c_str(), &was), 0);
        shownMessages().clear();
        EXPECT_EQ(makeDeviceNode("lp2"), c.result) << c.what;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(st.st_mode & 07777, 0666u) << c.what;
            EXPECT_EQ(st.st_uid, 0u) << c.what;
            EXPECT_EQ(st.st_gid, 0u) << c.what;
        } else {
            EXPECT_TRUE(messageShown("Path exists: /dev/.lp2")) << c.what;
            EXPECT_EQ(st.st_mode, was.st_mode) << c.what;
            EXPECT_EQ(st.st_rdev, was.st_rdev) << c.what;
            EXPECT_EQ(st.st_uid, was.st_uid) << c.what;
        }
    }
}

// A missing node is made again and said so; one that cannot be made is
// said to be missing; a device removed meanwhile gets no node.
TEST_F(PrintcapFile, NodeMadeAgainWhenMissing)
{
    // Making device nodes needs root, as the tests run in CI.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    std::string number = std::to_string(major(null.st_rdev)) + ":" + std::to_string(minor(null.st_rdev));
    struct Case {
        const char* what;
        const char* before;  // "node", "none" or "file"
        const char* entry;   // the boot entry's line; null: none
        bool device;         // its definition file is there
        NodeRepair result;
        const char* message;
        unsigned mode, uid, gid;  // of the node made again
    } cases[] = {
        {"node there", "node", nullptr, true, NodeRepair::Present, nullptr, 0666, 0, 0},
        {"node gone", "none", nullptr, true, NodeRepair::Remade,
         "The device node /dev/.lp1 of device lp1 was missing and was made again.\n", 0666, 0, 0},
        {"node gone, made as its entry says", "none", "c /dev/.lp1 0640 4242 4343 - ", true,
         NodeRepair::Remade,
         "The device node /dev/.lp1 of device lp1 was missing and was made again.\n", 0640, 4242,
         4343},
        {"node gone, entry naming accounts that are gone", "none",
         "c /dev/.lp1 0660 no-such-user no-such-group - ", true, NodeRepair::Remade,
         "The device node /dev/.lp1 of device lp1 was missing and was made again.\n", 0660, 0, 0},
        {"a plain file in its place", "file", nullptr, true, NodeRepair::Failed,
         "ERROR: The device node /dev/.lp1 of device lp1 is missing and could not be made.\n", 0,
         0, 0},
        // A device removed while a list that named it was shown.
        {"device removed", "none", "c /dev/.lp1 0640 4242 4343 - ", false, NodeRepair::NoDevice,
         nullptr, 0, 0, 0},
    };
    const std::string devices = at("/var/spool/corvane/vir_devices");
    for (const char* dir : {"/var/spool/corvane", "/var/spool/corvane/vir_devices"})
        mkdir(at(dir).c_str(), 0755);
    for (const Case& c : cases) {
        unlink(at("/dev/.lp1").c_str());
        unlink(at("/etc/tmpfiles.d/corvane-lp1.conf").c_str());
        unlink((devices + "/lp1").c_str());
        if (c.device)
            writeFile(devices + "/lp1", "device_name=lp1\n");
        if (std::string(c.before) == "node")
            ASSERT_EQ(makeDeviceNode("lp1"), 0);
        else if (std::string(c.before) == "file")
            writeFile(at("/dev/.lp1"), "x");
        if (c.entry != nullptr) {
            mkdir(at("/etc/tmpfiles.d").c_str(), 0755);
            writeFile(at("/etc/tmpfiles.d/corvane-lp1.conf"),
                      "# Node of the Corvane print device lp1, made again at every boot.\n" +
                          std::string(c.entry) + number + "\n");
        }
        shownMessages().clear();
        EXPECT_EQ(repairDeviceNode("lp1"), c.result) << c.what;
        struct stat made;
        if (c.result != NodeRepair::Failed && lstat(at("/dev/.lp1").c_str(), &made) == 0) {
            EXPECT_EQ(made.st_mode & 07777, c.mode) << c.what;
            EXPECT_EQ(made.st_uid, c.uid) << c.what;
            EXPECT_EQ(made.st_gid, c.gid) << c.what;
            EXPECT_EQ(made.st_rdev, null.st_rdev) << c.what;
        }
        if (c.message != nullptr) {
            ASSERT_EQ(shownMessages().size(), 1u) << c.what;
            EXPECT_EQ(shownMessages()[0].text, c.message) << c.what;
        } else {
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        }
        struct stat st;
        EXPECT_EQ(lstat(at("/dev/.lp1").c_str(), &st) == 0 && S_ISCHR(st.st_mode),
                  c.result == NodeRepair::Present || c.result == NodeRepair::Remade) << c.what;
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
    ASSERT_EQ(removeBootEntry(storeName("lp1")), 0);
    EXPECT_EQ(listDir(at("/etc/tmpfiles.d")), std::vector<std::string>{});
    EXPECT_EQ(removeBootEntry(storeName("lp1")), 0);

    // A node of another number than its entry says is not taken into it.
    ASSERT_EQ(writeBootEntry("lp1"), 0);
    unlink(at("/dev/.lp1").c_str());
    ASSERT_EQ(makeNodeAt(at("/dev/.lp1"), 0666, makedev(1, 5), 0, 0), 0);
    shownMessages().clear();
    EXPECT_EQ(writeBootEntry("lp1"), -1);
    EXPECT_TRUE(messageShown("The device node /dev/.lp1 of device lp1 has the device number 1:5, "
                             "not " + std::to_string(major(null.st_rdev)) + ":" +
                             std::to_string(minor(null.st_rdev)) + " as"));
    EXPECT_NE(readFile(at("/etc/tmpfiles.d/corvane-lp1.conf")).find("\n" + line),
              std::string::npos);

    // The entries' folder a link into a folder of another owner: nothing
    // is written or removed there, and the refusal names it.
    unlink(at("/dev/.lp1").c_str());
    ASSERT_EQ(makeNodeAt(at("/dev/.lp1"), 0666, null.st_rdev, 0, 0), 0);
    mkdir(at("/var/spool/other").c_str(), 0755);
    ASSERT_EQ(chown(at("/var/spool/other").c_str(), 4000000, 4000000), 0);
    writeFile(at("/var/spool/other/corvane-lp1.conf"), "kept\n");
    ASSERT_EQ(rename(at("/etc/tmpfiles.d").c_str(), at("/etc/tmpfiles.kept").c_str()), 0);
    ASSERT_EQ(symlink(at("/var/spool/other").c_str(), at("/etc/tmpfiles.d").c_str()), 0);
    for (int removal = 0; removal < 2; removal++) {
        shownMessages().clear();
        EXPECT_EQ(removal ? removeBootEntry(storeName("lp1")) : writeBootEntry("lp1"), -1);
        EXPECT_TRUE(messageShown(at("/var/spool/other") + ", on its way, belongs to 4000000"));
        EXPECT_EQ(readFile(at("/var/spool/other/corvane-lp1.conf")), "kept\n");
    }
    unlink(at("/etc/tmpfiles.d").c_str());
    rename(at("/etc/tmpfiles.kept").c_str(), at("/etc/tmpfiles.d").c_str());
}

// What killed writes of the entries left goes; the entries stay, with or
// without their device's file (an entry goes only with its own device), and
// so do files the suite did not write.
TEST_F(PrintcapFile, BootEntryTemporariesGoEntriesStay)
{
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    for (const char* dir : {"/var/spool", "/var/spool/corvane", "/var/spool/corvane/vir_devices",
                            "/etc/tmpfiles.d"})
        mkdir(at(dir).c_str(), 0755);
    for (const char* device : {"lp1", "lp2"}) {
        ASSERT_EQ(makeDeviceNode(device), 0);
        ASSERT_EQ(writeBootEntry(device), 0);
    }
    writeFile(at("/var/spool/corvane/vir_devices/lp1"), "device_name=lp1\n");
    writeFile(at("/etc/tmpfiles.d/corvane-other.conf"), "d /run/other 0755 root root -\n");
    writeFile(at("/etc/tmpfiles.d/site.conf"), "d /run/site 0755 root root -\n");
    for (const char* name : {".corvane-lp1.conf.Ab12Cd", ".corvane-lp3.conf.000000",
                             ".site.conf.Ab12Cd", ".corvane-lp1.conf.short"})
        writeFile(at("/etc/tmpfiles.d/") + name, "");
    removeStaleBootEntryTemporaries();
    EXPECT_EQ(listDir(at("/etc/tmpfiles.d")),
              (std::vector<std::string>{".corvane-lp1.conf.short", ".site.conf.Ab12Cd",
                                        "corvane-lp1.conf", "corvane-lp2.conf",
                                        "corvane-other.conf", "site.conf"}));
    EXPECT_TRUE(hasBootEntry("lp2"));
    EXPECT_FALSE(hasBootEntry("lp3"));
}

}  // namespace
