// Switching between the invoking user's and the program's own ids.
#include "printpath/common/privilege.h"

#include <unistd.h>

namespace printpath {

namespace {
uid_t real_uid, own_uid;
gid_t real_gid, own_gid;
bool saved = false;
}  // namespace

void privilege_init()
{
    real_uid = getuid();
    own_uid = geteuid();
    real_gid = getgid();
    own_gid = getegid();
    saved = true;
    // The group first: once the effective user is not root it may not change.
    if (setresgid(real_gid, real_gid, own_gid) != 0 || setresuid(real_uid, real_uid, own_uid) != 0)
        _exit(255);
}

void privilege_raise()
{
    if (!saved)
        return;
    if (seteuid(own_uid) != 0 || setegid(own_gid) != 0) {
        // Could not take the ids back: go on as the invoking user.
    }
}

void privilege_lower()
{
    if (!saved)
        return;
    if (setegid(real_gid) != 0 || seteuid(real_uid) != 0)
        _exit(255);  // never go on with the program's ids
}

void privilege_drop_for_good()
{
    if (!saved)
        return;
    if (setresgid(real_gid, real_gid, real_gid) != 0 || setresuid(real_uid, real_uid, real_uid) != 0)
        _exit(127);
}

}  // namespace printpath
