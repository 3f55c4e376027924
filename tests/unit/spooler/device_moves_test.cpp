// Devices whose files another hand moved, replaced or left half made: a
// boot entry goes only with the removal of its own device, a device cut
// short is put in order by the next device command, a queue that cannot
// be read keeps every device, and a device's node, entry and name are its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "engine/device_boot.h"
#include "engine/printcap.h"
#include "engine/vstore.h"
#include "model/nodes.h"
#include "runtime/string_vector.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

// A command that uses device lp1, and its result when lp1's node or boot
// entry is refused (lsvntdev shows the device all the same).
struct DeviceUse {
    const char* name;
    std::function<int()> run;
    int result;
};

// chvntdev on lp1 (its tree), mkvntque of a queue on lp1, lsvntdev lp1.
std::vector<DeviceUse> usesOfLp1(NodePtr* lp1, NodePtr* queue)
{
    return {
        {"chvntdev", [=] { return changeVirtualDevice(lp1); }, -1},
        {"mkvntque", [=] { return createVirtualQueue(queue); }, -1},
        {"lsvntdev", [] { return showVirtualDevice("lp1"); }, 0},
    };
}

class DeviceMoves : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Device nodes and the store's owners need root, as the tests run in CI.
        ASSERT_EQ(geteuid(), 0u) << "run the unit tests as root";
        for (const char* d : {"/var/spool/corvane", "/var/spool/corvane/vir_devices",
                              "/var/spool/corvane/vir_queues", "/etc/tmpfiles.d"})
            mkdir(at(d).c_str(), 0755);
        writeFile(at("/etc/printcap"), "# host\n");
        for (const char* d : {"lp1", "lp2"}) {
            NodePtr* tree = makeTree({{"device_name", d}, {"transport_type", "parallel"}});
            EXPECT_EQ(createVirtualDevice(tree), 0);
            freeTree(tree);
        }
        shownMessages().clear();
    }
    std::string device(const char* d) const
    {
        return at(std::string("/var/spool/corvane/vir_devices/") + d);
    }
    std::string entry(const char* d) const { return at(bootEntryPath(d)); }
    std::vector<std::string> listed()
    {
        StringVector* names = listVirtualDevices();
        std::vector<std::string> got;
        if (names != nullptr)
            got.assign(names->items, names->items + names->count);
        StringVectorFree(&names);
        return got;
    }
};

// lp1's file out of sight in every way another account (or root's own
// mistake) can put it: no device command on another device, no listing,
// takes lp1's boot entry; once the file is back, lp1 is whole.
TEST_F(DeviceMoves, EntriesStayWhileTheirDeviceIsNotSeen)
{
    uid_t daemon = getpwnam("daemon")->pw_uid;
    const std::string file = device("lp1"), aside = device(".aside");
    const std::string text = readFile(entry("lp1"));
    struct Hidden {
        const char* what;
        std::function<void()> hide;
    } ways[] = {
        {"moved aside", [&] { rename(file.c_str(), aside.c_str()); }},
        {"a link to it in its place",
         [&] {
             rename(file.c_str(), aside.c_str());
             symlink(aside.c_str(), file.c_str());
         }},
        {"a FIFO in its place",
         [&] {
             rename(file.c_str(), aside.c_str());
             mkfifo(file.c_str(), 0644);
         }},
        {"given to the spooler's account", [&] { chown(file.c_str(), daemon, daemon); }},
        {"vir_devices moved aside",
         [&] {
             rename(at("/var/spool/corvane/vir_devices").c_str(),
                    at("/var/spool/corvane/.aside").c_str());
         }},
    };
    auto put_back = [&] {
        // Over the folder a creation made meanwhile.
        if (access(at("/var/spool/corvane/.aside").c_str(), F_OK) == 0)
            std::system(("rm -rf '" + at("/var/spool/corvane/vir_devices") + "'").c_str());
        rename(at("/var/spool/corvane/.aside").c_str(), at("/var/spool/corvane/vir_devices").c_str());
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) {
            unlink(file.c_str());
            rename(aside.c_str(), file.c_str());
        }
        chown(file.c_str(), 0, 0);
    };
    NodePtr* lp3 = makeTree({{"device_name", "lp3"}, {"transport_type", "parallel"}});
    NodePtr* lp2 = makeTree({{"device_name", "lp2"}, {"transport_type", "serial"}});
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"listing", [&] { listed(); }},
        {"mkvntdev of another", [&] { createVirtualDevice(lp3); }},
        {"chvntdev of another", [&] { changeVirtualDevice(lp2); }},
        {"rmvntdev of another", [&] { removeVirtualDevice("lp3"); }},
    };
    for (const Hidden& way : ways) {
        for (const auto& [name, run] : commands) {
            SCOPED_TRACE(std::string(way.what) + ", " + name);
            way.hide();
            run();
            put_back();
            EXPECT_EQ(readFile(entry("lp1")), text);
            std::vector<std::string> names = listed();
            EXPECT_NE(std::find(names.begin(), names.end(), "lp1"), names.end());
            EXPECT_EQ(readFile(entry("lp1")), text);
        }
    }
    freeTree(lp3);
    freeTree(lp2);
}

// What a kill at any step of mkvntdev, chvntdev or rmvntdev leaves, as the
// next device command finds it: a second link of the device file, the
// temporary files of its writes and of its entry's, a device without its
// entry. Each is cleared; the device is listed and whole, its entry as it
// was.
TEST_F(DeviceMoves, WhatACutLeftIsPutInOrder)
{
    const std::string text = readFile(entry("lp1"));
    const std::string devices = at("/var/spool/corvane/vir_devices");
    struct Left {
        const char* what;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a second link from the creation's temporary name",
         [&] { link(device("lp1").c_str(), (devices + "/.new.lp1.Ab12Cd").c_str()); }, nullptr},
        {"the creation's temporary file",
         [&] { writeFile(devices + "/.new.lp1.Zz99Yy", "device_name=lp1\n"); }, nullptr},
        {"a rewrite's temporary file", [&] { writeFile(devices + "/.lp1.Qw12Er", ""); }, nullptr},
        {"an entry's temporary file",
         [&] { writeFile(at("/etc/tmpfiles.d/.corvane-lp1.conf.Ab12Cd"), ""); }, nullptr},
        {"no entry (a removal cut after it, a creation before it)",
         [&] { unlink(entry("lp1").c_str()); },
         "The boot entry of device lp1 was missing and was written again: "
         "/etc/tmpfiles.d/corvane-lp1.conf\n"},
    };
    for (const Left& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        shownMessages().clear();
        EXPECT_EQ(listed(), (std::vector<std::string>{"lp1", "lp2"}));
        EXPECT_EQ(listDir(devices), (std::vector<std::string>{"lp1", "lp2"}));
        EXPECT_EQ(listDir(at("/etc/tmpfiles.d")),
                  (std::vector<std::string>{"corvane-lp1.conf", "corvane-lp2.conf"}));
        struct stat st;
        ASSERT_EQ(stat(device("lp1").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(readFile(entry("lp1")), text);
        if (c.said != nullptr) {
            ASSERT_EQ(shownMessages().size(), 1u);
            EXPECT_EQ(shownMessages()[0].text, c.said);
        } else {
            EXPECT_TRUE(shownMessages().empty());
        }
    }
}

// rmvntdev takes the boot entry first and the device file after; a file
// that does not go gets its entry back, byte for byte.
TEST_F(DeviceMoves, RemovalPutsTheEntryBackWhenTheFileStays)
{
    const std::string text = readFile(entry("lp1")) + "# kept by the administrator\n";
    writeFile(entry("lp1"), text);
    // Root's own directory in the file's place cannot be unlinked.
    rename(device("lp1").c_str(), device(".aside").c_str());
    mkdir(device("lp1").c_str(), 0755);
    EXPECT_EQ(removeVirtualDevice("lp1"), -1);
    EXPECT_TRUE(messageShown("Cannot unlink file /var/spool/corvane/vir_devices/lp1."));
    EXPECT_EQ(readFile(entry("lp1")), text);
    rmdir(device("lp1").c_str());
    rename(device(".aside").c_str(), device("lp1").c_str());
    // A file moved out of sight: nothing is taken.
    rename(device("lp1").c_str(), device(".aside").c_str());
    EXPECT_EQ(removeVirtualDevice("lp1"), -1);
    EXPECT_EQ(readFile(entry("lp1")), text);
    rename(device(".aside").c_str(), device("lp1").c_str());
    EXPECT_EQ(removeVirtualDevice("lp1"), 0);
    EXPECT_FALSE(hasBootEntry("lp1"));
    EXPECT_NE(access(device("lp1").c_str(), F_OK), 0);
}

// A queue whose definition cannot be read may use the device: the removal
// is refused, naming the queue, and the device stays whole.
TEST_F(DeviceMoves, UnreadableQueuesKeepTheDevice)
{
    uid_t daemon = getpwnam("daemon")->pw_uid;
    const std::string queues = at("/var/spool/corvane/vir_queues");
    const std::string dir = queues + "/q1", file = dir + "/.q1";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool removed;  // lp2 goes
    } cases[] = {
        {"q1 on lp1, readable", [&] { writeFile(file, "queue_name=q1\ndevice_name=lp1\n"); }, true},
        {"moved aside", [&] { writeFile(dir + "/.aside", "queue_name=q1\ndevice_name=lp2\n"); },
         false},
        {"a FIFO", [&] { mkfifo(file.c_str(), 0644); }, false},
        {"a link",
         [&] {
             writeFile(dir + "/.aside", "queue_name=q1\ndevice_name=lp2\n");
             symlink((dir + "/.aside").c_str(), file.c_str());
         },
         false},
        {"a file of another owner",
         [&] {
             writeFile(file, "queue_name=q1\ndevice_name=lp2\n");
             chown(file.c_str(), daemon, daemon);
         },
         false},
        {"another queue's", [&] { writeFile(file, "queue_name=q9\ndevice_name=lp1\n"); }, false},
        {"without a device", [&] { writeFile(file, "queue_name=q1\n"); }, false},
        {"its directory moved aside", [&] { rename(dir.c_str(), (queues + "/.aside").c_str()); },
         false},
        {"vir_queues missing",
         [&] { std::system(("rm -rf '" + queues + "'").c_str()); }, false},
    };
    const std::string file2 = readFile(device("lp2")), entry2 = readFile(entry("lp2"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + queues + "'").c_str());
        mkdir(queues.c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        writeFile(at("/etc/printcap"), "# host\n");
        ASSERT_EQ(writePrintcapEntry("q1", "lp1", "", "", "/etc/printcap"), 0);
        c.make();
        shownMessages().clear();
        EXPECT_EQ(removeVirtualDevice("lp2") == 0, c.removed);
        EXPECT_EQ(messageShown("ERROR: Queue q1 may be using device lp2: its definition cannot "
                               "be read."),
                  !c.removed);
        EXPECT_EQ(messageShown("Removing device lp2 was unsuccessful."), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(readFile(device("lp2")), file2);
            EXPECT_EQ(readFile(entry("lp2")), entry2);
        } else {
            writeFile(device("lp2"), file2);
            writeFile(entry("lp2"), entry2);
        }
    }
    // Without a block in the printcap files, vir_queues may be missing: a
    // host that never had a queue.
    std::system(("rm -rf '" + queues + "'").c_str());
    writeFile(at("/etc/printcap"), "# host\n");
    EXPECT_EQ(removeVirtualDevice("lp2"), 0);
}

// A device's node and boot entry are its own: a node of another device
// number is named by every command that looks at it and refused where it
// would be used, an entry an administrator edited stays through chvntdev,
// and a file that is no device (another owner's) strands no name: rmvntdev
// takes it, mkvntdev names it and makes no node for it.
TEST_F(DeviceMoves, NodesEntriesAndNamesAreTheDevicesOwn)
{
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    const std::string node = at("/dev/.lp1");
    const std::string foreign = "The device node /dev/.lp1 of device lp1 has the device number "
                                "1:5, not " + std::to_string(major(null.st_rdev)) + ":" +
                                std::to_string(minor(null.st_rdev)) + " as";
    ASSERT_EQ(unlink(node.c_str()), 0);
    ASSERT_EQ(makeNodeAt(node, 0666, makedev(1, 5), 0, 0), 0);
    spooler("");
    NodePtr* lp1 = makeTree({{"device_name", "lp1"}, {"transport_type", "parallel"}});
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}});
    const std::vector<DeviceUse> commands = usesOfLp1(lp1, queue);
    for (const DeviceUse& c : commands) {
        SCOPED_TRACE(c.name);
        shownMessages().clear();
        EXPECT_EQ(c.run(), c.result);
        EXPECT_TRUE(messageShown(foreign));
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_EQ(st.st_rdev, makedev(1, 5));
    }
    EXPECT_NE(access(at("/var/spool/corvane/vir_queues/q1").c_str(), F_OK), 0);
    // Once it is gone the device's own node comes back.
    ASSERT_EQ(unlink(node.c_str()), 0);
    EXPECT_EQ(changeVirtualDevice(lp1), 0);
    struct stat st;
    ASSERT_EQ(lstat(node.c_str(), &st), 0);
    EXPECT_EQ(st.st_rdev, null.st_rdev);

    // The entry says how the node is made: chvntdev keeps an edited one.
    std::string edited = "# Edited by the administrator.\nc /dev/.lp1 0660 root lp - " +
                         std::to_string(major(null.st_rdev)) + ":" +
                         std::to_string(minor(null.st_rdev)) + "\n";
    writeFile(entry("lp1"), edited);
    EXPECT_EQ(changeVirtualDevice(lp1), 0);
    EXPECT_EQ(readFile(entry("lp1")), edited);
    freeTree(lp1);
    freeTree(queue);

    // Another owner's file under a device's name.
    writeFile(device("lp9"), "device_name=lp9\n");
    ASSERT_EQ(chown(device("lp9").c_str(), getpwnam("daemon")->pw_uid, 0), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"lp1", "lp2"}));
    StringVector* removable = listRemovableDevices();
    ASSERT_NE(removable, nullptr);
    EXPECT_EQ(std::vector<std::string>(removable->items, removable->items + removable->count),
              (std::vector<std::string>{"lp1", "lp2", "lp9"}));
    StringVectorFree(&removable);
    NodePtr* lp9 = makeTree({{"device_name", "lp9"}, {"transport_type", "parallel"}});
    shownMessages().clear();
    EXPECT_EQ(createVirtualDevice(lp9), -1);
    EXPECT_TRUE(messageShown("/var/spool/corvane/vir_devices/lp9 is not a file as the commands "
                             "write it"));
    EXPECT_TRUE(messageShown("Path exists: /var/spool/corvane/vir_devices/lp9"));
    EXPECT_NE(access(at("/dev/.lp9").c_str(), F_OK), 0);
    EXPECT_EQ(removeVirtualDevice("lp9"), 0);
    EXPECT_NE(access(device("lp9").c_str(), F_OK), 0);
    EXPECT_EQ(createVirtualDevice(lp9), 0);
    EXPECT_EQ(listed(), (std::vector<std::string>{"lp1", "lp2", "lp9"}));
    freeTree(lp9);
}

// A boot entry the rule for system files refuses (no regular file, or
// reached through a folder of another account's) is named with its owner
// by every command that reads it: chvntdev and mkvntque on its device
// refuse, lsvntdev shows the device all the same; nothing is changed.
TEST_F(DeviceMoves, RefusedEntriesAreNamed)
{
    const std::string path = entry("lp1"), other = at("/var/spool/other");
    const std::string dir = at("/etc/tmpfiles.d"), text = readFile(path);
    const std::string definition = readFile(device("lp1"));
    const uid_t stranger = 4000000;
    auto aside = [&] { ASSERT_EQ(rename(path.c_str(), (path + ".kept").c_str()), 0); };
    struct Case {
        const char* what;
        std::function<void()> make, undo;
        std::string said;
    } cases[] = {
        {"a FIFO", [&] { aside(); mkfifo(path.c_str(), 0644); }, [&] { unlink(path.c_str()); },
         path + " was refused: " + path + ", of root, is not a regular file"},
        {"a folder", [&] { aside(); mkdir(path.c_str(), 0755); }, [&] { rmdir(path.c_str()); },
         path + " was refused: " + path + ", of root, is not a regular file"},
        {"a link into another account's folder",
         [&] {
             aside();
             mkdir(other.c_str(), 0755);
             writeFile(other + "/entry", text);
             ASSERT_EQ(chown(other.c_str(), stranger, stranger), 0);
             ASSERT_EQ(symlink((other + "/entry").c_str(), path.c_str()), 0);
         },
         [&] {
             unlink(path.c_str());
             std::system(("rm -rf '" + other + "'").c_str());
         },
         path + " was refused: " + other + ", on its way, belongs to 4000000"},
        {"its folder another account's", [&] { ASSERT_EQ(chown(dir.c_str(), stranger, 0), 0); },
         [&] { chown(dir.c_str(), 0, 0); },
         path + " was refused: " + dir + ", on its way, belongs to 4000000"},
        {"its folder writable by others", [&] { ASSERT_EQ(chmod(dir.c_str(), 0777), 0); },
         [&] { chmod(dir.c_str(), 0755); },
         path + " was refused: " + dir + ", on its way, belongs to root and has mode 0777"},
    };
    spooler("");
    NodePtr* lp1 = makeTree({{"device_name", "lp1"}, {"transport_type", "serial"}});
    NodePtr* queue = makeTree({{"queue_name", "q1"}, {"device_name", "lp1"}});
    const std::vector<DeviceUse> commands = usesOfLp1(lp1, queue);
    for (const Case& c : cases) {
        for (const DeviceUse& command : commands) {
            SCOPED_TRACE(std::string(c.what) + ", " + command.name);
            c.make();
            shownMessages().clear();
            EXPECT_EQ(command.run(), command.result);
            EXPECT_TRUE(messageShown(c.said));
            c.undo();
            struct stat st;
            if (lstat((path + ".kept").c_str(), &st) == 0)
                ASSERT_EQ(rename((path + ".kept").c_str(), path.c_str()), 0);
            EXPECT_EQ(readFile(path), text);
            EXPECT_EQ(readFile(device("lp1")), definition);
            EXPECT_NE(access(at("/var/spool/corvane/vir_queues/q1").c_str(), F_OK), 0);
        }
    }
    // Once the entry is a file again, the change goes through.
    shownMessages().clear();
    EXPECT_EQ(changeVirtualDevice(lp1), 0);
    EXPECT_TRUE(shownMessages().empty());
    freeTree(lp1);
    freeTree(queue);
}

}  // namespace
