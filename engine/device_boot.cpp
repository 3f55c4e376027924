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
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/vstore_files.h"
#include "runtime/file_replace.h"
#include "runtime/nls.h"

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

void showWriteError(const std::string& path, int err)
{
    NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Boot_V", nullptr, path.c_str());
    ShowWriteFailure(path.c_str(), err, MESSAGE_ERROR, "Boot_V");
}

}  // namespace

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
    std::string text = bootEntryText(device, node.st_mode, userName(node.st_uid),
                                     groupName(node.st_gid), major(node.st_rdev),
                                     minor(node.st_rdev));
    std::string dir = hostPath(BOOT_NODES_DIR);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        showWriteError(bootEntryPath(device), errno);
        return -1;
    }
    std::string path = bootEntryPath(device);
    bool existed = true;
    ReplaceResult r = ReplaceFile(
        hostPath(path),
        [&](const std::string& old, bool was, std::string& out) {
            existed = was && !old.empty();
            out = text;
            return true;
        },
        ReplaceOptions{true, 0644, false});
    if (r != REPLACE_DONE) {
        showWriteError(path, errno);
        return -1;
    }
    if (created != nullptr)
        *created = !existed;
    return 0;
}

int removeBootEntry(const char* device)
{
    if (!checkStoreName(device))
        return -1;
    std::string path = bootEntryPath(device);
    if (unlink(hostPath(path).c_str()) != 0 && errno != ENOENT) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, path.c_str());
        return -1;
    }
    return 0;
}
