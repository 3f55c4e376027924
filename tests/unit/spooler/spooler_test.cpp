// Conversations with the spooler programs, answered by recording stand-ins
// that print what LPRng and BSD lpc print.
#include <gtest/gtest.h>

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/spooler.h"
#include "engine/printcap.h"
#include "model/nodes.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

// LPRng's header and q1's line, with printing and spooling enabled and a Jobs count of 0.
const char* const kLprngKnown =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
    "q1@localhost        enabled  enabled    0    none    none\n";
// The same as kLprngKnown, but with Jobs 2, so q1 holds jobs.
const char* const kLprngBusy =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
    "q1@localhost        enabled  enabled    2    none      67\n";
// LPRng names q1 on its line but says the queue does not exist.
const char* const kLprngUnknown =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
    "q1@localhost: spool queue for q1 does not exist on server localhost\n";
// lpc could not reach the daemon, so there is no queue line to read.
const char* const kLprngDown =
    "Printer q1@localhost - cannot open connection - No such file or directory\n"
    "Make sure the remote host supports the LPD protocol\n";
// BSD's form for q1, with both switches enabled and "no entries".
const char* const kBsdIdle =
    "q1:\n\tqueuing is enabled\n\tprinting is enabled\n\tno entries\n\tprinter idle\n";
// BSD's form with "2 entries in spool area" in place of "no entries".
const char* const kBsdBusy =
    "q1:\n\tqueuing is enabled\n\tprinting is enabled\n\t2 entries in spool area\n\tprinter idle\n";
// BSD's answer for a name it does not know.
const char* const kBsdUnknown = "unknown printer q1\n";
// Answers that say nothing readable of q1: cut short, empty, other text.
const char* const kLprngCut =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n";
// q1's line ends inside the Spooling column.
const char* const kLprngCutInLine =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
    "q1@localhost        enabled  enab\n";
// The only line is for q10, a name that begins with q1. A prefix match must not read it as q1.
const char* const kLprngOtherQueue =
    " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
    "q10@localhost       enabled  enabled    0    none    none\n";
const char* const kBsdCut = "q1:\n\tqueuing is enabled\n";
const char* const kGarbage = "lpc: status: unexpected reply from lpd\n";
// The message expected with every answer that cannot be read.
const char* const kUnreadable = "The output of the system command \"/usr/sbin/lpc status q1\" cannot be read.";

class Spooler : public StoreTest {
protected:
    // q1's directory is made for every test of this group.
    void SetUp() override
    {
        StoreTest::SetUp();
        // The queue q1's directory.
        for (const char* dir : {"/var/spool", "/var/spool/corvane", "/var/spool/corvane/vir_queues",
                                "/var/spool/corvane/vir_queues/q1"})
            mkdir(at(dir).c_str(), 0755);
    }
    // Only checks whether the record exists. Unlike recordPath, it makes no folders.
    bool recorded() const
    {
        return access(at("/var/lib/corvane/unfinished/q1").c_str(), F_OK) == 0;
    }
    // lprng() and bsd() change only lpd -V's answer, which is how the cases choose the spooler
    // kind.
    void lprng() { fakeProgram("/usr/sbin/lpd", {{"-V", "LPRng-3.8.B, Kerberos5\n", 0}}); }
    // BSD's lpd rejects -V and exits 1.
    void bsd() { fakeProgram("/usr/sbin/lpd", {{"-V", "lpd: invalid option -- V\n", 1}}); }
    // Every status call, for any queue, gets this answer and rc. Other lpc commands print nothing
    // and exit 0.
    void lpc(const std::string& status, int rc = 0)
    {
        fakeProgram("/usr/sbin/lpc", {{"status*", status, rc}});
    }
};

TEST_F(Spooler, QueueNameIsFree)
{
    // The message expected when lpc fails or says the daemon cannot be reached.
    const char* failed = "The system command \"/usr/sbin/lpc status q1\" failed.";
    using State = QueueNameState;
    struct Case {
        const char* what;
        const char* status;
        int rc;
        State state;
        const char* message;   // shown, or null for none
    } cases[] = {
        {"LPRng knows it", kLprngKnown, 0, State::Taken, nullptr},
        {"LPRng does not", kLprngUnknown, 0, State::Free, nullptr},
        {"LPRng daemon down", kLprngDown, 0, State::Free, failed},
        {"BSD knows it", kBsdIdle, 0, State::Taken, nullptr},
        {"BSD does not", kBsdUnknown, 0, State::Free, nullptr},
        {"lpc fails", "?Invalid command\n", 1, State::Free, failed},
        // Neither known nor free: the name is not taken, and not said to exist.
        {"LPRng cut after its header", kLprngCut, 0, State::Unreadable, kUnreadable},
        {"LPRng cut in the queue's line", kLprngCutInLine, 0, State::Unreadable, kUnreadable},
        {"LPRng line of another queue", kLprngOtherQueue, 0, State::Unreadable, kUnreadable},
        {"BSD cut", kBsdCut, 0, State::Unreadable, kUnreadable},
        {"empty", "", 0, State::Unreadable, kUnreadable},
        {"other text", kGarbage, 0, State::Unreadable, kUnreadable},
    };
    // lpc is replaced for each case, and the lists are cleared so each case sees only what it
    // showed.
    for (const Case& c : cases) {
        lpc(c.status, c.rc);
        shownMessages().clear();
        shownOutputs().clear();
        // Both functions run against the same lpc, so a message may be shown twice; messageShown
        // needs only one.
        EXPECT_EQ(queueNameState("q1"), c.state) << c.what;
        // queueNameIsFree is true only for Free; Taken and Unreadable both give false.
        EXPECT_EQ(queueNameIsFree("q1"), c.state == State::Free) << c.what;
        // For a case with no message, nothing at all may be shown.
        if (c.message != nullptr)
            EXPECT_TRUE(messageShown(c.message)) << c.what;
        else
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        // What the spooler said is shown with the message.
        if (c.state == State::Unreadable)
            EXPECT_EQ(shownOutputs().front(), c.status) << c.what;
    }
    // No lpc at all: reported too.
    unlink(at("/usr/sbin/lpc").c_str());
    shownMessages().clear();
    // With no lpc program the name counts as free, as when lpc fails, and a failure is reported.
    EXPECT_TRUE(queueNameIsFree("q1"));
    EXPECT_TRUE(messageShown("failed"));
}

TEST_F(Spooler, QueueIsIdle)
{
    // lpq answers any arguments with "jobs". It only matters that a call of lpq shows up in the
    // log.
    fakeProgram("/usr/bin/lpq", {{"*", "jobs\n", 0}});
    struct Case {
        const char* what;
        bool lprng;
        const char* status;
        // 0 means idle; -1 covers busy, down, unknown and unreadable alike.
        int idle;
        const char* message;
    } cases[] = {
        {"LPRng idle", true, kLprngKnown, 0, nullptr},
        {"LPRng busy", true, kLprngBusy, -1, "Queue is not empty: q1"},
        {"LPRng down", true, kLprngDown, -1, "Command Failed: /usr/sbin/lpc"},
        {"BSD idle", false, kBsdIdle, 0, nullptr},
        {"BSD busy", false, kBsdBusy, -1, "Queue is not empty: q1"},
        {"BSD unknown", false, kBsdUnknown, -1, "Error during modification of: /etc/printcap"},
        {"LPRng unknown", true, kLprngUnknown, -1, "Error during modification of: /etc/printcap"},
        // Not read as busy: lpq is not asked and the queue is not said to hold jobs.
        {"LPRng cut after its header", true, kLprngCut, -1, kUnreadable},
        {"LPRng cut in the queue's line", true, kLprngCutInLine, -1, kUnreadable},
        {"LPRng empty", true, "", -1, kUnreadable},
        {"LPRng other text", true, kGarbage, -1, kUnreadable},
        {"LPRng answer from BSD", true, kBsdIdle, -1, kUnreadable},
        {"BSD cut", false, kBsdCut, -1, kUnreadable},
        {"BSD empty", false, "", -1, kUnreadable},
        {"BSD other text", false, kGarbage, -1, kUnreadable},
    };
    // Each case sets lpd and lpc again, so cases do not depend on the one before.
    for (const Case& c : cases) {
        if (c.lprng)
            lprng();
        else
            bsd();
        lpc(c.status);
        // The log is removed, not emptied. readFile then gives "" and the scripts' >> makes it
        // again.
        unlink(at("/calls").c_str());
        shownMessages().clear();
        EXPECT_EQ(queueIsIdle("q1"), c.idle) << c.what;
        if (c.message != nullptr)
            EXPECT_TRUE(messageShown(c.message)) << c.what;
        else
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        // lpq must be asked exactly when the queue was read as holding jobs. "LPRng busy" shows
        // Jobs 2 and "Queue is not empty: q1", so lpq is called. "LPRng down" and every unreadable
        // case must not call it.
        bool busy = c.message != nullptr && std::string(c.message) == "Queue is not empty: q1";
        EXPECT_EQ(calls().find("lpq") != std::string::npos, busy) << c.what;
    }
}

TEST_F(Spooler, TakeQueueDownByEachSpooler)
{
    // Starts from an empty printcap, so after removal the file must be empty again.
    writeFile(at("/etc/printcap"), "");
    writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
    lprng();
    lpc(kLprngKnown);
    // A second block in printcap.local, which makes the record say local=1.
    writeFile(at("/etc/printcap.local"), "");
    writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap.local");
    // LPRng's down has no text after the queue name, so the log holds exactly "lpc down q1".
    ASSERT_EQ(takeQueueDown(queueFolder("q1")), 0);
    EXPECT_NE(calls().find("lpc down q1\n"), std::string::npos);
    // Recorded before the down, kept until the queue's directory goes.
    EXPECT_NE(readFile(at("/var/lib/corvane/unfinished/q1"))
                  .find("command=remove\nprinting=1\nspooling=1\nlocal=1\n"),
              std::string::npos);
    EXPECT_EQ(readFile(at("/etc/printcap")), "");
    EXPECT_EQ(readFile(at("/etc/printcap.local")), "");

    // Second round with BSD and no printcap.local. BSD's down carries the text that announces the
    // removal.
    writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
    bsd();
    lpc(kBsdIdle);
    unlink(at("/etc/printcap.local").c_str());
    ASSERT_EQ(takeQueueDown(queueFolder("q1")), 0);
    EXPECT_NE(calls().find("lpc down q1 This printer queue is down and will be removed immediately.\n"),
              std::string::npos);
    EXPECT_EQ(readFile(at("/etc/printcap")), "");
}

// A removal whose printcap rewrite fails gives the queue back its switches
// as they were, before any message is shown.
TEST_F(Spooler, FailedRemovalLeavesTheQueueAsItWas)
{
    // A long printcap whose rewrite cannot be written, as on a full disk.
    std::string host = "# host\n" + std::string(3000, '#') + "\n";
    // The printcap is over 3000 bytes. With the 1000-byte limit below, writing its rewrite fails
    // with EFBIG.
    writeFile(at("/etc/printcap"), host);
    writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
    // The printcap must end up byte for byte as it was before each failed removal.
    std::string before = readFile(at("/etc/printcap"));
    struct Case {
        const char* what;
        bool lprng;
        const char* status;
        const char* restore;  // the calls after "down", in order
    } cases[] = {
        {"LPRng, enabled", true, kLprngKnown, "lpc up q1\n"},
        {"LPRng, printing stopped", true,
         " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
         "q1@localhost       disabled  enabled    0    none    none\n",
         "lpc stop q1\nlpc enable q1\n"},
        {"BSD, enabled", false, kBsdIdle, "lpc up q1\n"},
        {"BSD, queuing disabled", false,
         "q1:\n\tqueuing is disabled\n\tprinting is enabled\n\tno entries\n\tprinter idle\n",
         "lpc start q1\nlpc disable q1\n"},
    };
    for (const Case& c : cases) {
        if (c.lprng)
            lprng();
        else
            bsd();
        lpc(c.status);
        // Emptied so that the log holds only this case's calls.
        writeFile(at("/calls"), "");
        shownMessages().clear();
        {
            // The limit lives only for the call, so the test's own reads and writes afterwards are
            // not limited. The fake scripts inherit it, but their log lines stay far below 1000
            // bytes.
            FileSizeLimit limit(1000);
            EXPECT_EQ(takeQueueDown(queueFolder("q1")), -1) << c.what;
        }
        EXPECT_EQ(readFile(at("/etc/printcap")), before) << c.what;
        std::string log = calls();
        // Everything after the down line must be exactly the restore calls. In "LPRng, printing
        // stopped" the status showed printing disabled, so the queue comes back as "lpc stop q1"
        // then "lpc enable q1".
        size_t down = log.find("lpc down q1");
        ASSERT_NE(down, std::string::npos) << c.what;
        std::string after = log.substr(log.find('\n', down) + 1);
        EXPECT_EQ(after, c.restore) << c.what;
        // The messages come once the switches are back.
        ASSERT_FALSE(shownMessages().empty()) << c.what;
        // Every message's copy of the log equals the final log, so each one was shown after the
        // last restore call.
        for (const Shown& m : shownMessages())
            EXPECT_EQ(m.calls, log) << c.what << ": " << m.text;
        EXPECT_TRUE(messageShown("Error during modification of: /etc/printcap")) << c.what;
        EXPECT_TRUE(messageShown("ERROR: Cannot write to /etc/printcap. File too large\n"))
            << c.what;
        // A failed removal leaves no record of an unfinished command.
        EXPECT_FALSE(recorded()) << c.what;
    }
    // The rewrite left no temporary file.
    EXPECT_EQ(listDir(at("/etc")), (std::vector<std::string>{"printcap"}));

    // A queue that could not be brought up again shows the spooler's answer.
    lprng();
    // status still answers known, but "up" fails and prints "no way".
    fakeProgram("/usr/sbin/lpc", {{"status*", kLprngKnown, 0}, {"up*", "no way\n", 1}});
    shownOutputs().clear();
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(takeQueueDown(queueFolder("q1")), -1);
    }
    // The failed up's output must be the last page shown.
    ASSERT_FALSE(shownOutputs().empty());
    EXPECT_EQ(shownOutputs().back(), "no way\n");
}

// A change of a queue's blocks that fails leaves the printcap files and the
// queue's printing as they were; a block edited by hand is refused before
// the queue is stopped.
TEST_F(Spooler, FailedChangeLeavesTheQueueAsItWas)
{
    // q1's line with printing disabled and spooling enabled.
    const char* stopped =
        " Printer           Printing Spooling Jobs  Server Subserver Redirect Status/(Debug)\n"
        "q1@localhost       disabled  enabled    0    none    none\n";
    std::string big = "# host\n" + std::string(3000, '#') + "\n";
    // q1's block for device lp1, as the store writes it.
    std::string block = printcapEntryText("q1", "lp1", "", "", 0);
    std::string end = printcapMarker("End", "q1");
    // The block with its End marker line removed, like a block edited by hand.
    std::string edited = "# host\n" + block;
    edited.erase(edited.find(end), end.size());
    struct Case {
        const char* what;
        std::string main, local;  // local "-": no printcap.local
        // A local of "-" means printcap.local does not exist.
        const char* status;
        bool limited;             // writes beyond 1000 bytes fail
        int result;
        const char* calls;        // the calls after "status"
        const char* message;
    } cases[] = {
        {"moved", "# host\n" + block, "-", kLprngKnown, false, 0, "lpc stop q1\nlpc start q1\n",
         nullptr},
        {"moved while stopped", "# host\n" + block, "-", stopped, false, 0, "lpc stop q1\n",
         nullptr},
        {"end marker gone", edited, "-", kLprngKnown, false, -1, "",
         "Error during modification of: /etc/printcap\n"},
        {"printcap cannot be written", big + block, "-", kLprngKnown, true, -1,
         "lpc stop q1\nlpc start q1\n", "ERROR: Cannot write to /etc/printcap. File too large\n"},
        {"printcap.local cannot be written", "# host\n" + block, big + block, kLprngKnown, true,
         -1, "lpc stop q1\nlpc start q1\n",
         "ERROR: Cannot write to /etc/printcap.local. File too large\n"},
        {"stopped, printcap cannot be written", big + block, "-", stopped, true, -1,
         "lpc stop q1\n", "ERROR: Cannot write to /etc/printcap. File too large\n"},
    };
    lprng();
    // The requested change moves q1 to device lp2.
    NodePtr* tree = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}});
    for (const Case& c : cases) {
        // Both files are set afresh for each case, and printcap.local is removed unless the case
        // gives one.
        writeFile(at("/etc/printcap"), c.main);
        unlink(at("/etc/printcap.local").c_str());
        if (c.local != "-")
            writeFile(at("/etc/printcap.local"), c.local);
        lpc(c.status);
        writeFile(at("/calls"), "");
        shownMessages().clear();
        int result;
        {
            // Holds a limit only for the limited cases, and null otherwise. It is destroyed at the
            // closing brace, which brings the old limits back before the checks.
            std::unique_ptr<FileSizeLimit> limit(c.limited ? new FileSizeLimit(1000) : nullptr);
            result = replacePrintcapEntry(queueFolder("q1"), tree);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_FALSE(recorded()) << c.what;
        std::string log = calls();
        // The first log line is the status call; it is dropped and the rest compared. In "end
        // marker gone" nothing follows it, so the queue is never stopped.
        EXPECT_EQ(log.substr(log.find('\n') + 1), c.calls) << c.what;
        // A failed change leaves both files exactly as the case wrote them. A change that succeeds
        // must show lp2 in printcap.
        if (c.result != 0) {
            EXPECT_EQ(readFile(at("/etc/printcap")), c.main) << c.what;
            if (c.local != "-")
                EXPECT_EQ(readFile(at("/etc/printcap.local")), c.local) << c.what;
        } else {
            EXPECT_NE(readFile(at("/etc/printcap")).find("\t:lp=/dev/.lp2:"), std::string::npos)
                << c.what;
        }
        if (c.message != nullptr) {
            EXPECT_TRUE(messageShown(c.message)) << c.what;
            // Every message was shown after all the calls the change made.
            for (const Shown& m : shownMessages())
                EXPECT_EQ(m.calls, log) << c.what << ": " << m.text;
        }
    }
    // The queue cannot be started again after the rewrite: the blocks go
    // back, and the spooler's answer is shown.
    std::string main = "# host\n" + block, local = "# local\n" + block;
    // Both files hold q1's block. The rewrite can succeed, but start fails.
    writeFile(at("/etc/printcap"), main);
    writeFile(at("/etc/printcap.local"), local);
    fakeProgram("/usr/sbin/lpc", {{"status*", kLprngKnown, 0}, {"start*", "no way\n", 1}});
    shownOutputs().clear();
    // The change fails after its rewrite, and both files get their old text back.
    EXPECT_EQ(replacePrintcapEntry(queueFolder("q1"), tree), -1);
    EXPECT_EQ(readFile(at("/etc/printcap")), main);
    EXPECT_EQ(readFile(at("/etc/printcap.local")), local);
    ASSERT_FALSE(shownOutputs().empty());
    EXPECT_EQ(shownOutputs().back(), "no way\n");
    // One tree serves every case and is freed only at the end.
    freeTree(tree);
}

TEST_F(Spooler, OrphanNameIsAskedAgainAfterAReread)
{
    // LPRng answers from the printcap it read last, until "reread".
    std::string script = "#!/bin/sh\necho \"lpc $*\" >> '" + root + "/calls'\n"
                         "case \"$*\" in\n"
                         "'reread all') touch '" + root + "/reread';;\n"
                         "'status q1') if [ -e '" + root + "/reread' ]; then printf '%s' '" +
                         kLprngUnknown + "'; else printf '%s' '" + kLprngKnown + "'; fi;;\n"
                         "esac\nexit 0\n";
    writeFile(at("/usr/sbin/lpc"), script, 0755);
    lprng();
    writeFile(at("/etc/printcap"), "");
    // These folders already exist from SetUp, so mkdir fails and leaves them as they are.
    mkdir(at("/var/spool/corvane").c_str(), 0755);
    mkdir(at("/var/spool/corvane/vir_queues").c_str(), 0755);
    mkdir(at("/var/spool/corvane/vir_queues/q1").c_str(), 0755);

    // With its block the directory is a queue: the answer stands.
    writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
    // With its block, the directory is a queue: lpc says it is known and no reread is asked.
    EXPECT_FALSE(queueNameIsFree("q1"));
    EXPECT_EQ(calls().find("reread"), std::string::npos);
    // Without it the directory is an orphan: the spooler reads its printcap again.
    writeFile(at("/etc/printcap"), "");
    // Without the block, the name is free only after a reread, then a second status, in that
    // order.
    EXPECT_TRUE(queueNameIsFree("q1"));
    EXPECT_NE(calls().find("lpc reread all\nlpc status q1\n"), std::string::npos);
}

// BSD lpc's control commands on a queue run as the owner of its directory
// (the spooler's account) with the group operator, which BSD lpc asks of a
// user other than root; its status, a directory of root's and LPRng's lpc
// (whose lpd does the work) run as root.
TEST_F(Spooler, ControlCommandsRunAsTheQueueDirectorysOwner)
{
    // Root is needed for chown and for the lpc calls that run under another account.
    ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
    ASSERT_NE(getpwnam("daemon"), nullptr);
    // A copy is kept because getpwnam's result may be overwritten by a later call.
    const struct passwd daemon = *getpwnam("daemon");
    // Expected in the form of id -G joined by commas: daemon's group, plus the operator group when
    // the host has one.
    std::string groups = std::to_string(daemon.pw_gid);
    if (struct group* operators = getgrnam("operator"))
        groups += "," + std::to_string(operators->gr_gid);
    // mkdtemp makes the root 0700. Another account needs 0755 to reach the script and append to
    // <root>/calls.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    // The tail of each log line written by a call run as daemon.
    const std::string as = " as " + std::to_string(daemon.pw_uid) + " " + groups + "\n";
    struct Case {
        const char* what;
        bool lprng;
        bool daemonsDirectory;
        std::string user;  // who runs the control commands
    } cases[] = {
        {"BSD, the account's directory", false, true, as},
        {"BSD, a directory of root's", false, false, " as 0 0\n"},
        {"LPRng, the account's directory", true, true, " as 0 0\n"},
    };
    std::string dir = at("/var/spool/corvane/vir_queues/q1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.lprng)
            lprng();
        else
            bsd();
        // Each call says who ran it: "lpc ARGS as UID GIDS".
        writeFile(at("/usr/sbin/lpc"),
                  "#!/bin/sh\necho \"lpc $* as $(id -u) $(id -G | tr ' ' ',')\" >> '" + root +
                      "/calls'\n[ \"$1\" = status ] && printf '" +
                      (c.lprng ? kLprngKnown : kBsdIdle) + "'\nexit 0\n",
                  0755);
        // The owner of q1's directory decides who runs BSD's control commands.
        ASSERT_EQ(chown(dir.c_str(), c.daemonsDirectory ? daemon.pw_uid : 0,
                        c.daemonsDirectory ? daemon.pw_gid : 0),
                  0);
        // Mode 0666 lets a call run as daemon append to the log.
        writeFile(at("/calls"), "", 0666);
        writeFile(at("/etc/printcap"), "");
        writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
        // printing is set to false, so the restore sends "lpc stop q1" and then "lpc enable q1",
        // the first two calls expected below.
        QueueSwitches stopped;
        stopped.printing = false;
        EXPECT_EQ(restoreQueueSwitches(queueFolder("q1"), stopped, nullptr), 0);
        EXPECT_EQ(takeQueueDown(queueFolder("q1")), 0);
        std::string down = c.lprng ? "down q1" : "down q1 This printer queue is down and will be "
                                                 "removed immediately.";
        // What lpd -V said is not looked at here.
        std::string ran, log = calls();
        // Keeps every log line except those of lpd -V. The loop's at is a position and hides the
        // fixture's at() inside the loop.
        for (size_t at = 0, nl; (nl = log.find('\n', at)) != std::string::npos; at = nl + 1)
            if (log.compare(at, 6, "lpd -V") != 0)
                ran += log.substr(at, nl + 1 - at);
        // Stop, enable and down run as c.user, while both status calls run as root.
        EXPECT_EQ(ran, "lpc stop q1" + c.user + "lpc enable q1" + c.user +
                           "lpc status q1 as 0 0\n" + "lpc status q1 as 0 0\n" + "lpc " + down +
                           c.user);
    }
}

TEST_F(Spooler, StatusLinesByEachSpooler)
{
    std::string command;
    StringVector* lines = nullptr;
    lprng();
    // LPRng is asked "status all", and its two-line answer gives two lines.
    fakeProgram("/usr/sbin/lpc", {{"status all", kLprngKnown, 0}});
    ASSERT_EQ(spoolerStatusLines(&lines, command), 0);
    EXPECT_EQ(command, "/usr/sbin/lpc status all");
    ASSERT_EQ(lines->count, 2u);
    StringVectorFree(&lines);

    bsd();
    // BSD is asked a bare "status", and kBsdIdle's five lines give five.
    fakeProgram("/usr/sbin/lpc", {{"status", kBsdIdle, 0}});
    ASSERT_EQ(spoolerStatusLines(&lines, command), 0);
    EXPECT_EQ(command, "/usr/sbin/lpc status");
    ASSERT_EQ(lines->count, 5u);
    StringVectorFree(&lines);

    // An lpc exiting 1 makes the call return -1 and name the command that failed.
    fakeProgram("/usr/sbin/lpc", {{"status", "?Invalid command\n", 1}});
    shownMessages().clear();
    EXPECT_EQ(spoolerStatusLines(&lines, command), -1);
    EXPECT_TRUE(messageShown("The system command \"/usr/sbin/lpc status\" failed."));
}

TEST_F(Spooler, OutputNodeShowsFailedCommand)
{
    lprng();
    lpc(kLprngDown);
    shownOutputs().clear();
    // The daemon is down, so the check fails and shows lpc's own text in exactly one output page.
    EXPECT_EQ(checkQueueStatus("q1"), -1);
    ASSERT_EQ(shownOutputs().size(), 1u);
    EXPECT_NE(shownOutputs()[0].find("cannot open connection"), std::string::npos);
}

// The System V question: a name is free when lpstat fails for it or says
// ERROR on its first line. The name reaches lpstat as one word.
TEST_F(Spooler, LpstatSaysWhetherANameIsFree)
{
    struct Case {
        const char* what;
        const char* name;
        const char* output;
        int rc;
        bool free;
    } cases[] = {
        {"known", "q1", "printer q1 is idle.  enabled since Jan 01\n", 0, false},
        {"lpstat fails", "q1", "lpstat: Invalid destination name in list \"q1\"\n", 1, true},
        {"ERROR on the first line", "q1", "ERROR: q1 unknown\n", 0, true},
        {"ERROR only later", "q1", "printer q1 is idle.\nERROR: other\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name is joined to -p in a single argument, so the pattern "-pq1" matches exactly the
        // call for q1.
        fakeProgram("/usr/bin/lpstat", {{"-pq1", c.output, c.rc}});
        writeFile(at("/calls"), "");
        EXPECT_EQ(lpstatQueueIsFree(c.name), c.free);
        // lpstat is called exactly once, with "-p" followed by the name.
        EXPECT_EQ(calls(), std::string("lpstat -p") + c.name + "\n");
    }
    // This lpstat only logs how many arguments it got. It prints nothing and exits 0.
    writeFile(at("/usr/bin/lpstat"), "#!/bin/sh\necho \"$# words\" >> '" + root + "/calls'\n",
              0755);
    writeFile(at("/calls"), "");
    // The name with a space and a semicolon arrives as one argument, and no shell splits it. The
    // empty output with status 0 holds no ERROR line, so the name is not free.
    EXPECT_FALSE(lpstatQueueIsFree("q1 -a;x"));
    EXPECT_EQ(calls(), "1 words\n");
}

}  // namespace
