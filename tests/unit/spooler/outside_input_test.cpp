// What the spooler's account controls is outside input to root: definition
// files and queue directories not as the commands made them are refused,
// records not as written are set aside and act on nothing (those as written
// are read as they were), a lone change record is cleared by the removal,
// locks held on files others can read stop nothing, and the printcap keeps
// its mode and owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/queue_record.h"
#include "engine/store_lock.h"
#include "engine/vstore.h"
#include "model/nodes.h"
#include "runtime/param_list.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

const char* const kDefinition = "queue_name=q1\ndevice_name=lp1\n";
const char* const kBadFile = "is not a file as the commands write it";
const char* const kBadRecord = "is not a record as the commands write it";
const char* const kRefusedDir = "is not a queue directory as the commands make it";

class Outside : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        for (const char* d : {"/var/spool/corvane", "/var/spool/corvane/vir_devices",
                              "/var/spool/corvane/vir_queues", "/victim"})
            mkdir(at(d).c_str(), 0755);
        writeFile(at("/etc/printcap"), "# host\n");
        writeFile(at("/victim/secret"), "another user's file\n");
        spooler("other");
    }
    std::string dir() const { return at("/var/spool/corvane/vir_queues/q1"); }
    // The queue q1 as the commands make it (its directory, definition file
    // and printcap block); the printcap's text.
    std::string makeQueue() const
    {
        mkdir(dir().c_str(), 0755);
        writeFile(dir() + "/.q1", kDefinition);
        writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
        return readFile(at("/etc/printcap"));
    }
    std::vector<std::string> victim() const { return listDir(at("/victim")); }
};

// A process that holds an flock on path until it is killed.
class Holder {
public:
    explicit Holder(const std::string& path)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            bool held = fd >= 0 && flock(fd, LOCK_EX) == 0;
            (void)!write(ready[1], held ? "y" : "n", 1);
            for (;;)
                pause();
        }
        char answer = 'n';
        close(ready[1]);
        held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~Holder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST_F(Outside, DefinitionFilesNotAsWrittenAreRefused)
{
    uid_t daemon = getpwnam("daemon")->pw_uid;
    const std::string file = dir() + "/.q1";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool read;    // readKeyValue reads it
        bool usable;  // a definition of q1 as the commands write it: listed
    } cases[] = {
        {"as the commands write it", [&] { writeFile(file, kDefinition); }, true, true},
        {"a FIFO", [&] { mkfifo(file.c_str(), 0644); }, false, false},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", file.c_str()); }, false, false},
        {"a link to a definition elsewhere",
         [&] {
             writeFile(at("/victim/.q1"), kDefinition);
             symlink(at("/victim/.q1").c_str(), file.c_str());
         },
         false, false},
        {"the spooler account's file",
         [&] {
             writeFile(file, kDefinition);
             chown(file.c_str(), daemon, daemon);
         },
         false, false},
        {"a second link to a file of root's",
         [&] {
             writeFile(at("/victim/.q1"), kDefinition);
             link(at("/victim/.q1").c_str(), file.c_str());
         },
         false, false},
        {"5,000 bytes", [&] { writeFile(file, kDefinition + std::string(5000 - 30, '#')); }, false,
         false},
        {"another queue's", [&] { writeFile(file, "queue_name=q2\ndevice_name=lp1\n"); }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + dir() + "' '" + at("/victim/.q1") + "'").c_str());
        mkdir(dir().c_str(), 0755);
        c.make();
        spooler("q1");
        shownMessages().clear();
        std::string device, text;
        EXPECT_EQ(readKeyValue(queueFilePath("q1").c_str(), "device_name", device) == 0, c.read);
        EXPECT_EQ(messageShown(kBadFile), !c.read);
        EXPECT_EQ(queueDefinitionUsable(queueFolder("q1"), text, true), c.usable);
        EXPECT_EQ(showVirtualQueue("q1") == 0, c.read);
        ParamListFree();
        EXPECT_EQ(isThisType("q1", QUEUE_TYPE), c.usable);
    }
}

TEST_F(Outside, QueueDirectoriesNotAsMadeAreLeftAlone)
{
    const std::string queues = at("/var/spool/corvane/vir_queues");
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* named;  // the path the refusal names
    } cases[] = {
        {"a link to another folder in the queue's place",
         [&] { symlink(at("/victim").c_str(), dir().c_str()); },
         "/var/spool/corvane/vir_queues/q1"},
        {"a folder of another owner",
         [&] {
             mkdir(dir().c_str(), 0755);
             writeFile(dir() + "/.q1", kDefinition);
             chown(dir().c_str(), 65534, 65534);
         },
         "/var/spool/corvane/vir_queues/q1"},
        {"a link in the place of the folder of queues",
         [&] {
             std::system(("rm -rf '" + queues + "'").c_str());
             mkdir(at("/victim/q1").c_str(), 0755);
             symlink(at("/victim").c_str(), queues.c_str());
         },
         "/var/spool/corvane/vir_queues"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::vector<std::string> before = victim();
        // rmvntque, with the queue's block in the printcap.
        writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
        std::string printcap = readFile(at("/etc/printcap"));
        spooler("q1");
        shownMessages().clear();
        EXPECT_EQ(removeVirtualQueue("q1"), -1);
        EXPECT_TRUE(messageShown(std::string(c.named) + " " + kRefusedDir));
        EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
        EXPECT_EQ(calls().find("lpc down"), std::string::npos);
        // The next command after a removal cut past its printcap step.
        writeFile(at("/etc/printcap"), "# host\n");
        writeFile(recordPath("q1"), "command=remove\nprinting=1\nspooling=1\nlocal=0\n");
        shownMessages().clear();
        EXPECT_EQ(recoverQueue(queueFolder("q1")), QUEUE_LEFT);
        EXPECT_TRUE(messageShown(kRefusedDir));
        EXPECT_EQ(access(recordPath("q1").c_str(), F_OK), 0);
        EXPECT_EQ(victim(), before);
        EXPECT_EQ(readFile(at("/victim/secret")), "another user's file\n");
        // Taken away as the administrator would, for the next row.
        unlink(recordPath("q1").c_str());
        std::system(("rm -rf '" + queues + "' '" + at("/victim/q1") + "'").c_str());
        mkdir(queues.c_str(), 0755);
    }
}

// The spool root, vir_devices and vir_queues that an earlier release gave
// to the spooler's account: root takes them as such only once it has given
// them back, which the first command under the store lock does, saying so
// once for each; the queues' own directories stay the account's. A user
// other than root, who cannot give them back, still reads through them.
TEST_F(Outside, StoreFoldersGoBackToRoot)
{
    ASSERT_NE(getpwnam("daemon"), nullptr);
    ASSERT_NE(getpwnam("lp"), nullptr);
    const struct passwd daemonEntry = *getpwnam("daemon"), lpEntry = *getpwnam("lp");
    const struct passwd *daemon = &daemonEntry, *lp = &lpEntry;
    const char* folders[] = {"/var/spool/corvane", "/var/spool/corvane/vir_devices",
                             "/var/spool/corvane/vir_queues"};
    for (const char* folder : folders)
        ASSERT_EQ(chown(at(folder).c_str(), daemon->pw_uid, daemon->pw_gid), 0);
    ASSERT_EQ(chown(at(folders[2]).c_str(), lp->pw_uid, lp->pw_gid), 0);
    ASSERT_EQ(chmod(at(folders[2]).c_str(), 02775), 0);
    mkdir(dir().c_str(), 0755);
    writeFile(dir() + "/.q1", kDefinition);
    ASSERT_EQ(chown(dir().c_str(), daemon->pw_uid, daemon->pw_gid), 0);

    // Another user reads through them as before.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    pid_t reader = fork();
    if (reader == 0) {
        std::string device;
        _exit(setresuid(65534, 65534, 65534) == 0 &&
                      readKeyValue(queueFilePath("q1").c_str(), "device_name", device) == 0 &&
                      device == "lp1"
                  ? 0
                  : 1);
    }
    int status = -1;
    waitpid(reader, &status, 0);
    EXPECT_EQ(status, 0);
    // Root does not take them so.
    std::string device;
    EXPECT_EQ(readKeyValue(queueFilePath("q1").c_str(), "device_name", device), -1);

    shownMessages().clear();
    { StoreLock lock; }
    const char* accounts[] = {"daemon", "daemon", "lp"};
    for (size_t i = 0; i < 3; i++) {
        struct stat st;
        ASSERT_EQ(lstat(at(folders[i]).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u) << folders[i];
        EXPECT_EQ(st.st_gid, 0u) << folders[i];
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folders[i];
        EXPECT_TRUE(messageShown(std::string(folders[i]) + " belonged to " + accounts[i] +
                                 ", the spooler's account; it was given back to root"))
            << folders[i];
    }
    EXPECT_EQ(shownMessages().size(), 3u);
    struct stat st;
    ASSERT_EQ(lstat(dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, daemon->pw_uid);
    EXPECT_EQ(readKeyValue(queueFilePath("q1").c_str(), "device_name", device), 0);
    // Said once.
    shownMessages().clear();
    { StoreLock lock; }
    EXPECT_TRUE(shownMessages().empty());
}

// The first queue where an earlier release left the spool root and
// vir_devices to the spooler's account: made in folders of root's.
TEST_F(Outside, FirstQueueInFoldersOfAnEarlierRelease)
{
    ASSERT_NE(getpwnam("daemon"), nullptr);
    const struct passwd daemon = *getpwnam("daemon");
    std::system(("rm -rf '" + at("/var/spool/corvane/vir_queues") + "'").c_str());
    for (const char* folder : {"/var/spool/corvane", "/var/spool/corvane/vir_devices"})
        ASSERT_EQ(chown(at(folder).c_str(), daemon.pw_uid, daemon.pw_gid), 0);
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}});
    EXPECT_EQ(createVirtualQueue(queue), 0);
    freeTree(queue);
    for (const char* folder : {"/var/spool/corvane", "/var/spool/corvane/vir_devices",
                               "/var/spool/corvane/vir_queues"}) {
        struct stat st;
        ASSERT_EQ(lstat(at(folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_uid, 0u) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
    }
    struct stat st;
    ASSERT_EQ(lstat(dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, daemon.pw_uid);
}

// The record earlier releases kept in the queue's own directory, where the
// spooler's account writes: it is not read; the next command names it and
// removes it, and changes nothing else.
TEST_F(Outside, EarlierReleaseRecordIsNamedNotRead)
{
    const std::string old = dir() + "/.q1.unfinished";
    const std::string named = "/var/spool/corvane/vir_queues/q1/.q1.unfinished";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool removed;
    } cases[] = {
        {"as an earlier release wrote it",
         [&] { writeFile(old, "command=change\nprinting=0\nspooling=1\nlocal=0\n"); }, true},
        {"the account's",
         [&] {
             writeFile(old, "command=remove\nprinting=1\nspooling=1\nlocal=0\n");
             chown(old.c_str(), 1, 1);
         },
         true},
        {"a link", [&] { symlink(at("/victim/secret").c_str(), old.c_str()); }, true},
        {"a folder", [&] { mkdir(old.c_str(), 0755); }, false},
    };
    const std::string printcap = makeQueue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        spooler("q1");
        shownMessages().clear();
        EXPECT_EQ(putQueueInOrder("q1"), QUEUE_IN_ORDER);
        EXPECT_EQ(messageShown("Queue q1: " + named + ", the record of a command of an earlier "
                               "release that was cut short, was removed unread. The queue may "
                               "have been left stopped or down: see \"lpc status q1\"."),
                  c.removed);
        EXPECT_EQ(messageShown(named + " " + kBadFile), !c.removed);
        EXPECT_EQ(calls(), "");
        EXPECT_EQ(access(old.c_str(), F_OK) == 0, !c.removed);
        EXPECT_EQ(readFile(at("/victim/secret")), "another user's file\n");
        EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
        EXPECT_FALSE(queueHasRecord(storeName("q1")));
        if (c.removed) {
            // Named once.
            shownMessages().clear();
            EXPECT_EQ(putQueueInOrder("q1"), QUEUE_IN_ORDER);
            EXPECT_TRUE(shownMessages().empty());
        }
        rmdir(old.c_str());
    }
}

// What root checked is what it reads: a definition file put in place of
// the one a change read (a sparse file of 40 GB, while the queue is
// stopped) is refused unread; the change fails with a message and the
// queue runs as before with its old blocks.
TEST_F(Outside, ChangeReadsOnlyWhatItChecked)
{
    const std::string printcap = makeQueue();
    spooler("q1");
    // lpc stop swaps the definition file, as the account would.
    std::string swap = "truncate -s 40G '" + dir() + "/.big' && mv '" + dir() + "/.big' '" +
                       dir() + "/.q1'";
    fakeProgram("/usr/sbin/lpc",
                {{"status q1",
                  " Printer  Printing Spooling Jobs\nq1@localhost enabled enabled 0 none\n", 0},
                 {"stop q1", "", 0}});
    std::string script = readFile(at("/usr/sbin/lpc"));
    script.replace(script.find("case "), 0, "[ \"$1\" = stop ] && " + swap + "\n");
    writeFile(at("/usr/sbin/lpc"), script, 0755);
    NodePtr* tree = makeTree({{"queue_name", "q1"}, {"device_name", "lp2"}});
    shownMessages().clear();
    EXPECT_EQ(changeVirtualQueue(tree), -1);
    freeTree(tree);
    EXPECT_TRUE(messageShown("/var/spool/corvane/vir_queues/q1/.q1 " + std::string(kBadFile)));
    EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
    EXPECT_NE(calls().find("lpc stop q1\nlpc start q1\n"), std::string::npos) << calls();
    EXPECT_FALSE(queueHasRecord(storeName("q1")));
    struct stat st;
    ASSERT_EQ(stat((dir() + "/.q1").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 40LL << 30);
}

TEST_F(Outside, RecordsNotAsWrittenAreSetAside)
{
    const std::string record = recordPath("q1");
    const std::string aside = at("/var/lib/corvane/unfinished-bad/q1");
    auto text = [&](const std::string& t) { return [&, t] { writeFile(record, t); }; };
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"printing=yes", text("command=change\nprinting=yes\nspooling=1\nlocal=0\n")},
        {"an unknown command", text("command=stop\nprinting=1\nspooling=1\nlocal=0\n")},
        {"a line more", text("command=change\nprinting=1\nspooling=1\nlocal=0\nqueue=q2\n")},
        {"a line missing", text("command=change\nprinting=1\nspooling=1\n")},
        {"the first line missing", text("printing=1\nspooling=1\nlocal=0\n")},
        {"the middle lines missing", text("command=remove\nlocal=1\n")},
        {"the command line alone", text("command=remove\n")},
        {"a line without its value", text("command=change\nprinting=\nspooling=1\nlocal=0\n")},
        {"lines in another order", text("printing=1\ncommand=change\nspooling=1\nlocal=0\n")},
        {"a key twice", text("command=change\ncommand=remove\nspooling=1\nlocal=0\n")},
        {"no final newline", text("command=change\nprinting=1\nspooling=1\nlocal=0")},
        {"too large", text("command=change\nprinting=1\nspooling=1\nlocal=0\n" +
                           std::string(5000, '\n'))},
        {"a FIFO", [&] { mkfifo(record.c_str(), 0644); }},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", record.c_str()); }},
        {"a file of another owner",
         [&] {
             writeFile(record, "command=remove\nprinting=1\nspooling=1\nlocal=0\n");
             chown(record.c_str(), 65534, 65534);
         }},
    };
    const std::string printcap = makeQueue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(record.c_str());
        unlink(aside.c_str());
        c.make();
        spooler("q1");
        shownMessages().clear();
        QueueRecord read;
        EXPECT_EQ(readQueueRecord(storeName("q1"), read), RECORD_BAD);
        EXPECT_EQ(recoverQueue(queueFolder("q1")), QUEUE_IN_ORDER);
        EXPECT_TRUE(messageShown(kBadRecord));
        EXPECT_EQ(calls(), "");
        EXPECT_FALSE(queueHasRecord(storeName("q1")));
        struct stat st;
        EXPECT_EQ(lstat(aside.c_str(), &st), 0);
        EXPECT_EQ(readFile(at("/etc/printcap")), printcap);
        EXPECT_EQ(listDir(dir()), (std::vector<std::string>{".q1"}));
    }
    // The spooler's account can neither put a record where root reads them
    // nor watch for one: both folders are root's alone.
    for (const char* folder : {"/var/lib/corvane/unfinished", "/var/lib/corvane/unfinished-bad"}) {
        struct stat st;
        ASSERT_EQ(stat(at(folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_uid, 0u) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
}

// Every record the commands write is read as it was written: each of its
// four values from its own line.
TEST_F(Outside, RecordsAsWrittenAreRead)
{
    const std::string record = recordPath("q1");
    for (unsigned bits = 0; bits < 16; bits++) {
        QueueRecord written;
        written.command = (bits & 1) ? "remove" : "change";
        written.printing = (bits & 2) != 0;
        written.spooling = (bits & 4) != 0;
        written.local = (bits & 8) != 0;
        const std::string text = "command=" + written.command +
                                 "\nprinting=" + ((bits & 2) ? "1" : "0") +
                                 "\nspooling=" + ((bits & 4) ? "1" : "0") +
                                 "\nlocal=" + ((bits & 8) ? "1" : "0") + "\n";
        SCOPED_TRACE(text);
        ASSERT_EQ(writeQueueRecord(storeName("q1"), written), 0);
        EXPECT_EQ(readFile(record), text);
        QueueRecord read;
        ASSERT_EQ(readQueueRecord(storeName("q1"), read), RECORD_READ);
        EXPECT_EQ(read.command, written.command);
        EXPECT_EQ(read.printing, written.printing);
        EXPECT_EQ(read.spooling, written.spooling);
        EXPECT_EQ(read.local, written.local);
    }
}

// A change record whose definition file is gone cannot be undone: with
// anything of the queue left, every command but the removal leaves it and
// names rmvntque, which clears it with the queue; the record alone goes
// with the next command, and mkvntque then makes the queue.
TEST_F(Outside, RemovalClearsALoneChangeRecord)
{
    const std::string change = "command=change\nprinting=0\nspooling=1\nlocal=0\n";
    struct Case {
        const char* what;
        bool dir, spoolerFile, block;
    } cases[] = {
        {"an empty queue directory", true, false, false},
        {"a directory with the spooler's files", true, true, false},
        {"a directory and a block", true, false, true},
        {"a block alone", false, false, true},
        {"the record alone", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool left = c.dir || c.block;
        writeFile(at("/etc/printcap"), "# host\n");
        if (c.dir)
            mkdir(dir().c_str(), 0755);
        if (c.spoolerFile)
            writeFile(dir() + "/status", "printing disabled\n");
        if (c.block)
            writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap");
        writeFile(recordPath("q1"), change);
        shownMessages().clear();
        EXPECT_EQ(putQueueInOrder("q1"), left ? QUEUE_LEFT : QUEUE_IN_ORDER);
        EXPECT_EQ(queueHasRecord(storeName("q1")), left);
        EXPECT_EQ(messageShown("rmvntque -c -q q1 removes what is left of the queue."), left);
        EXPECT_EQ(messageShown("it was put in order."), !left);
        if (left)
            EXPECT_EQ(removeVirtualQueue("q1"), 0);
        EXPECT_FALSE(queueHasRecord(storeName("q1")));
        EXPECT_NE(access(dir().c_str(), F_OK), 0);
        EXPECT_EQ(readFile(at("/etc/printcap")), "# host\n");
    }
    // A lone record no longer stands in the way of a new queue of its name.
    writeFile(recordPath("q1"), change);
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}});
    EXPECT_EQ(createVirtualQueue(queue), 0);
    EXPECT_FALSE(queueHasRecord(storeName("q1")));
    EXPECT_EQ(blockQueuesInText(readFile(at("/etc/printcap"))), (std::vector<std::string>{"q1"}));
    freeTree(queue);
}

TEST_F(Outside, NextCommandClearsAKilledRecordWrite)
{
    const std::string records = at("/var/lib/corvane/unfinished");
    recordPath("q1");
    struct Case {
        const char* name;
        bool cleared;  // by the next command on q1
    } cases[] = {
        {".q1.Ab12Cd", true}, {".q1.000000", true},  {".q1.Ab12C", false},
        {".q10.Ab12Cd", false}, {".q2.Ab12Cd", false},
    };
    for (const Case& c : cases)
        writeFile(records + "/" + c.name, "command=chan");
    EXPECT_EQ(recoverQueue(queueFolder("q1")), QUEUE_IN_ORDER);
    std::vector<std::string> left = listDir(records);
    for (const Case& c : cases)
        EXPECT_EQ(std::count(left.begin(), left.end(), c.name) == 0, c.cleared) << c.name;
    // The plain list puts every queue with a record in order.
    mkdir(dir().c_str(), 0755);
    writeFile(records + "/.q1.Zz9Yy8", "command=chan");
    StringVector* names = listVirtualQueues();
    StringVectorFree(&names);
    EXPECT_NE(access((records + "/.q1.Zz9Yy8").c_str(), F_OK), 0);
}

// Locks anyone could hold before (an flock on a file others can read)
// stop no command; the store lock is a file only root can open.
TEST_F(Outside, LocksOnReadableFilesStopNothing)
{
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}});
    for (const char* held : {"/var/spool/corvane", "/etc/printcap", "/var/spool/corvane/vir_queues"}) {
        SCOPED_TRACE(held);
        Holder holder(at(held));
        ASSERT_TRUE(holder.held());
        spooler("other");
        EXPECT_EQ(createVirtualQueue(queue), 0);
        EXPECT_EQ(removeVirtualQueue("q1"), 0);
    }
    freeTree(queue);
    struct stat st;
    const std::string lock = at("/var/lib/corvane/store.lock");
    ASSERT_EQ(lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    // An ordinary user cannot open it, and so cannot hold it (the folders
    // above it opened to all, as a host has them).
    chmod(root.c_str(), 0755);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    chmod(root.c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(Outside, PrintcapKeepsItsModeAndOwner)
{
    struct passwd* lp = getpwnam("lp");
    ASSERT_NE(lp, nullptr);
    struct Case {
        const char* what;
        std::function<int(const char*)> edit;
    } cases[] = {
        {"an entry added", [](const char* f) { return writePrintcapEntry("q1", "lp1", "", "", f); }},
        {"a block replaced",
         [](const char* f) { return replacePrintcapBlock("q1", "lp2", "a1", "", f); }},
        {"a block made to follow", [](const char* f) { return syncPrintcapBlock("q1", "lp1", "", "", f); }},
        {"an entry removed", [](const char* f) { return removePrintcapEntry("q1", f); }},
    };
    for (const char* file : {"/etc/printcap", "/etc/printcap.local"}) {
        writeFile(at(file), "# host\n", 0600);
        chown(at(file).c_str(), lp->pw_uid, lp->pw_gid);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.what);
            EXPECT_EQ(c.edit(file), 0);
            struct stat st;
            ASSERT_EQ(stat(at(file).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, lp->pw_uid);
            EXPECT_EQ(st.st_gid, lp->pw_gid);
        }
        EXPECT_EQ(readFile(at(file)), "# host\n");
    }
    // A printcap that is not there yet is made as a host has it.
    unlink(at("/etc/printcap").c_str());
    EXPECT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
    struct stat st;
    ASSERT_EQ(stat(at("/etc/printcap").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

}  // namespace
