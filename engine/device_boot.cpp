// Boot entries of the device nodes, one systemd-tmpfiles file per device:
//
//   /etc/tmpfiles.d/corvane-<device>.conf
//     # Node of the Corvane print device <device>, made again at every boot.
//     c /dev/.<device> <mode> <owner> <group> - <major>:<minor>
//
// Fields of the entry line: type "c" (a character device, made when
// missing), the node's path, its mode in octal, owner and group (names, or
// numbers without one), age "-" (never cleaned), and the device number.
// The path has "%" doubled (tmpfiles expands specifiers) and blanks, quotes
// and bytes outside printable ASCII as "\xNN".
#include "engine/device_boot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/store_lock.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/file_replace.h"
#include "runtime/nls.h"
#include "runtime/system_files.h"
#include "runtime/whole_file.h"

namespace {

std::string escapedPath(const std::string& path)
{
    std::string out;
    for (unsigned char c : path) {
        if (c == '%') {
            out += "%%";
        } else if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string userName(uid_t uid)
{
    struct passwd* pw = getpwuid(uid);
    return pw != nullptr ? std::string(pw->pw_name) : std::to_string(uid);
}

std::string groupName(gid_t gid)
{
    struct group* gr = getgrgid(gid);
    return gr != nullptr ? std::string(gr->gr_name) : std::to_string(gid);
}

// An id named in an entry: a number, or a name the system resolves; -1
// for neither.
long resolveId(const std::string& text, bool user)
{
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() < 10)
        return std::stol(text);
    if (user) {
        struct passwd* pw = getpwnam(text.c_str());
        return pw != nullptr ? (long)pw->pw_uid : -1;
    }
    struct group* gr = getgrnam(text.c_str());
    return gr != nullptr ? (long)gr->gr_gid : -1;
}

const char* const kEntryPrefix = "corvane-";
const char* const kEntrySuffix = ".conf";

// The prefix of the temporary files of rewrites of the device's entry.
std::string temporaryPrefix(const char* device)
{
    return std::string(".") + kEntryPrefix + device + kEntrySuffix + ".";
}

void showWriteError(const std::string& path, int err)
{
    NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Boot_V", nullptr, path.c_str());
    ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Boot_V");
}

// Puts text in the device's entry, root's and 0644; existed tells whether
// it had one with text before. 0, or -1 after a message.
int replaceEntry(const char* device, const std::string& text, bool& existed)
{
    std::string path = bootEntryPath(device);
    ReplaceResult r = ReplaceFile(
        hostPath(path),
        [&](const std::string& old, bool was, std::string& out) {
            existed = was && !old.empty();
            out = text;
            return true;
        },
        ReplaceOptions{true, 0644, false, 0, 0});
    if (r == REPLACE_REFUSED)
        ShowPathRefused(MESSAGE_ERROR, "Boot_V");
    else if (r == REPLACE_CHANGED)
        NLSShow(msg::GENFileChangedMeanwhile, MESSAGE_ERROR, "Boot_V", nullptr, path.c_str());
    else if (r != REPLACE_DONE)
        showWriteError(path, errno);
    return r == REPLACE_DONE ? 0 : -1;
}

}  // namespace

void showForeignNode(const char* device, dev_t found, dev_t expected)
{
    NLSShow(msg::VNTDeviceNodeForeign, MESSAGE_ERROR, "Boot_V", nullptr,
            deviceNodePath(device).c_str(), device, major(found), minor(found), major(expected),
            minor(expected));
}

std::string bootEntryPath(const char* device)
{
    return std::string(BOOT_NODES_DIR) + "/corvane-" + (device ? device : "") + ".conf";
}

std::string bootEntryText(const char* device, unsigned mode, const std::string& owner,
                          const std::string& group, unsigned major, unsigned minor)
{
    char fields[64];
    std::snprintf(fields, sizeof fields, " %04o ", mode & 07777);
    return std::string("# Node of the Corvane print device ") + (device ? device : "") +
           ", made again at every boot.\n" + "c " + escapedPath(deviceNodePath(device)) + fields +
           owner + " " + group + " - " + std::to_string(major) + ":" + std::to_string(minor) +
           "\n";
}

EntryRead readBootEntry(const char* device, BootEntry& entry)
{
    std::string text;
    if (!isStoreName(device))
        return EntryRead::None;
    SystemFile read = ReadSystemFile(hostPath(bootEntryPath(device)), kSystemFileLimit, text);
    if (read == SYSTEM_FILE_REFUSED)
        return EntryRead::Refused;
    if (read != SYSTEM_FILE_OK)
        return EntryRead::None;
    std::string path = escapedPath(deviceNodePath(device));
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        char type[4], node[512], owner[256], group[256], age[16];
        unsigned mode, major, minor;
        if (std::sscanf(line.c_str(), "%3s %511s %o %255s %255s %15s %u:%u", type, node, &mode,
                        owner, group, age, &major, &minor) != 8 ||
            std::strcmp(type, "c") != 0 || path != node)
            continue;
        long uid = resolveId(owner, true), gid = resolveId(group, false);
        entry.mode = mode & 07777;
        entry.owner = uid >= 0 ? (uid_t)uid : 0;
        entry.group = gid >= 0 ? (gid_t)gid : 0;
        entry.major = major;
        entry.minor = minor;
        return EntryRead::Read;
    }
    return EntryRead::None;
}

int writeBootEntry(const char* device, bool* created)
{
    if (!checkStoreName(device))
        return -1;
    struct stat node;
    if (lstat(hostPath(deviceNodePath(device)).c_str(), &node) != 0 || !S_ISCHR(node.st_mode)) {
        NLSShow(msg::VNTDeviceNodeMissing, MESSAGE_ERROR, "Boot_V", nullptr,
                deviceNodePath(device).c_str(), device);
        return -1;
    }
    // A node of another number than the device's is not taken into its
    // entry: the node at boot would then be that other device.
    BootEntry old;
    dev_t expected = 0;
    EntryRead had = readBootEntry(device, old);
    if (had == EntryRead::Refused) {
        ShowPathRefused(MESSAGE_ERROR, "Boot_V");
        return -1;
    }
    if (had == EntryRead::Read)
        expected = makedev(old.major, old.minor);
    else if (!nullDeviceNumber(expected))
        expected = node.st_rdev;
    if (node.st_rdev != expected) {
        showForeignNode(device, node.st_rdev, expected);
        return -1;
    }
    std::string text = bootEntryText(device, node.st_mode, userName(node.st_uid),
                                     groupName(node.st_gid), major(node.st_rdev),
                                     minor(node.st_rdev));
    std::string dir = hostPath(BOOT_NODES_DIR);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        showWriteError(bootEntryPath(device), errno);
        return -1;
    }
    bool existed = true;
    if (replaceEntry(device, text, existed) != 0)
        return -1;
    if (created != nullptr)
        *created = !existed;
    return 0;
}

int removeBootEntry(const StoreName& device, std::string* kept)
{
    if (kept != nullptr)
        kept->clear();
    std::string path = bootEntryPath(device.c_str());
    // The entry's folder as the rule takes it: the entry goes relative to it.
    SystemPlace place;
    SystemFile found = FindSystemPlace(hostPath(path), false, place);
    if (found == SYSTEM_FILE_MISSING)
        return 0;
    if (found == SYSTEM_FILE_REFUSED) {
        ShowPathRefused(MESSAGE_ERROR, "R_VDev");
        return -1;
    }
    if (kept != nullptr && (found != SYSTEM_FILE_OK || !ReadWholeFile(hostPath(path), *kept)))
        kept->clear();
    if (found != SYSTEM_FILE_OK ||
        (unlinkat(place.folder.get(), place.name.c_str(), 0) != 0 && errno != ENOENT)) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        return -1;
    }
    return 0;
}

int putBootEntryBack(const StoreName& device, const std::string& text)
{
    bool existed = true;
    return replaceEntry(device.c_str(), text, existed);
}

bool hasBootEntry(const char* device)
{
    struct stat st;
    return isStoreName(device) && lstat(hostPath(bootEntryPath(device)).c_str(), &st) == 0;
}

NodeRepair repairDeviceNode(const char* device)
{
    if (!isStoreName(device))
        return NodeRepair::Failed;
    // Under the store lock, for a device that is still there: a removal
    // running meanwhile finds its device's node as it left it.
    StoreLock lock;
    if (!lock.ok())
        return NodeRepair::Failed;
    if (!deviceDefinitionUsable(device))
        return NodeRepair::NoDevice;
    std::string node = deviceNodePath(device);
    // As the entry says, which is how the boot step makes it; without one,
    // as a new device's node.
    BootEntry entry;
    EntryRead read = readBootEntry(device, entry);
    if (read == EntryRead::Refused) {
        ShowPathRefused(MESSAGE_ERROR, "R_VDev");
        return NodeRepair::Failed;
    }
    bool hasEntry = read == EntryRead::Read;
    dev_t number = 0;
    bool known = hasEntry || nullDeviceNumber(number);
    if (hasEntry)
        number = makedev(entry.major, entry.minor);
    struct stat st;
    if (lstat(hostPath(node).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        if (!known || st.st_rdev == number)
            return NodeRepair::Present;
        showForeignNode(device, st.st_rdev, number);
        return NodeRepair::Failed;
    }
    bool made = false;
    if (hasEntry)
        made = makeNodeAt(hostPath(node), entry.mode, number, entry.owner, entry.group) == 0;
    else if (known)
        made = makeNodeAt(hostPath(node), 0666, number, 0, 0) == 0;
    if (!made) {
        NLSShow(msg::VNTDeviceNodeMissing, MESSAGE_ERROR, "R_VDev", nullptr, node.c_str(), device);
        return NodeRepair::Failed;
    }
    NLSShow(msg::VNTDeviceNodeRemade, MESSAGE_INFO, "R_VDev", nullptr, node.c_str(), device);
    return NodeRepair::Remade;
}

void removeStaleBootEntryTemporaries()
{
    // ".corvane-<device>.conf.XXXXXX", the temporary names of ReplaceFile.
    size_t prefix = std::strlen(kEntryPrefix) + 1, suffix = std::strlen(kEntrySuffix) + 1;
    RemoveStaleTemporaries(hostPath(BOOT_NODES_DIR), [&](const char* name) {
        std::string text = name;
        if (text.size() <= prefix + suffix + 6)
            return false;
        std::string device = text.substr(prefix, text.size() - prefix - suffix - 6);
        return isStoreName(device.c_str()) && IsTemporaryName(name, temporaryPrefix(device.c_str()));
    });
}
