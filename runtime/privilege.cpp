// Privilege decision: root, or membership in the group that owns the
// command's program file, which thus works as the command's access list.
#include "runtime/command_table.h"
#include "runtime/privilege.h"

#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/caller_file.h"
#include "runtime/command_runner.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"

namespace {
// Holds the cached decision, which is meaningful only once decided is set.
unsigned char privileged = 0;
bool decided = false;
unsigned char nodeStatus = 1;
unsigned char forceRedraw = 0;
// The real user id is recorded on the first call only, so a later setresuid(0,0,0) does not change
// it: a user started as 1000 and raised to root still gets 1000 from StartingUserId.
bool startingKnown = false;
uid_t startingUser = 0;

void noteStartingUser()
{
    if (!startingKnown) {
        startingUser = getuid();
        startingKnown = true;
    }
}

// Gives up root for good: real, effective and saved ids are the user's.
void drop_root_for_good()
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    // A real root user has nothing to give up.
    if (uid == 0)
        return;
    // Effective root is taken back from the saved id first so that the group ids can be set;
    // groups go before user ids, because once setresuid runs, root is gone.
    if (geteuid() != 0 && seteuid(0) != 0) {
        // Root was never held: nothing to give up.
    }
    (void)!setresgid(gid, gid, gid);
    (void)!setresuid(uid, uid, uid);
}

bool in_file_group(const std::vector<gid_t>& groups, gid_t file_group)
{
    for (gid_t g : groups)
        if (g == file_group)
            return true;
    return false;
}
}  // namespace

uid_t StartingUserId()
{
    noteStartingUser();
    return startingUser;
}

void DropRootAtEntry()
{
    noteStartingUser();
    NoteCaller();
    uid_t uid = getuid();
    // Only the effective id is lowered; the saved id stays root for IsPrivileged and
    // RaisePrivilegedUser.
    if (uid != 0 && geteuid() == 0)
        (void)!seteuid(uid);
}

unsigned char IsPrivileged()
{
    if (decided)
        return privileged;
    // decided is set first, so the decision runs once per run.
    decided = true;
    noteStartingUser();
    uid_t uid = getuid();
    privileged = UserPrivilegedFor(ProgramName());
    // The saved root stays only for a user who is to run as root.
    if (uid != 0 && !(privileged && RunningCommand().root))
        drop_root_for_good();
    return privileged;
}

unsigned char UserPrivilegedFor(const char* program)
{
    // A real root user is privileged without looking at groups.
    if (getuid() == 0)
        return 1;
    // The first call only counts the groups; for example, n = 3 sizes the vector for three ids.
    int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? (size_t)n : 0);
    // A failed call, or a count that no longer fits, shows a message and counts as not privileged.
    if (n < 0 || (n > 0 && getgroups(n, groups.data()) < 0)) {
        NLSShow(msg::GENTooManyGroups, MESSAGE_INFO, "TMGS", nullptr);
        return 0;
    }
    std::string path = InstalledPath("/bin", program);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        NLSShow(msg::GENCanNotStat, MESSAGE_INFO, "CNS", nullptr, path.c_str());
        return 0;
    }
    // A user is privileged when any group of the process equals the group of the installed program
    // file.
    return in_file_group(groups, st.st_gid) ? 1 : 0;
}

void RaisePrivilegedUser()
{
    // Returns without change when the user is not privileged, the command is not to run as root,
    // or the real user is already root.
    if (!IsPrivileged() || !RunningCommand().root || getuid() == 0)
        return;
    (void)!seteuid(0);
    RaisePrivileges();
    (void)!setresuid(0, 0, 0);
}

int UserInGroup(uid_t uid, gid_t gid)
{
    struct passwd* pw = getpwuid(uid);
    if (pw == nullptr)
        return 0;
    // A match on the user's primary group is enough; otherwise the group's member list is
    // searched.
    if (pw->pw_gid == gid)
        return 1;
    std::string user = pw->pw_name;
    struct group* gr = getgrgid(gid);
    if (gr == nullptr)
        return 0;
    for (char** m = gr->gr_mem; m && *m; m++)
        if (user == TrimBlanks(*m))
            return 1;
    return 0;
}

const char* TrimBlanks(const char* text)
{
    // The result lives in this static buffer and stays valid only until the next call.
    static std::string buffer;
    buffer = text ? text : "";
    // Spaces and backspaces count as blanks: "  ann\b" becomes "ann".
    auto blank = [](char c) { return c == ' ' || c == '\b'; };
    while (!buffer.empty() && blank(buffer.back()))
        buffer.pop_back();
    size_t start = 0;
    while (start < buffer.size() && blank(buffer[start]))
        start++;
    buffer.erase(0, start);
    return buffer.c_str();
}

void SetNodeStatus(unsigned char status)
{
    nodeStatus = status;
}

unsigned char GetNodeStatus()
{
    return nodeStatus;
}

void SetForceRedraw(unsigned char on)
{
    forceRedraw = on;
}

unsigned char ForceRedraw()
{
    return forceRedraw;
}
