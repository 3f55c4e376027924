// The privilege decision of the main program (installed set-uid root) and
// the small shared states and utilities of the same module.
#pragma once

#include <sys/types.h>

// At the first line of the program: gives up the effective root, keeping
// the saved set-user-id so that the privilege decision can take it back.
void DropRootAtEntry();
// The real user id the program was started with (before the privilege
// decision may have made root the real user): the user whose home directory
// holds the printer view files.
uid_t StartingUserId();

// Decided on the first call (at the start of the run, once the command's
// name is known): root, or a member of the group of the command's program
// file in /usr/corvane/bin. Everyone but root who is not to run as root (a
// user without privilege, or any user of the full manager) gives up root
// for good at the decision: real, effective and saved user ids.
unsigned char IsPrivileged();
// The same rule for any program of the suite, by its name in /usr/corvane/bin
// (root, or a member of the group of that program file), without the
// decision's change of user ids: 1 for a privileged user.
unsigned char UserPrivilegedFor(const char* program);
// After the front end has started: a privileged user of a command other
// than the full manager becomes root, real and effective.
void RaisePrivilegedUser();

int UserInGroup(uid_t uid, gid_t gid);
const char* TrimBlanks(const char* text);

void SetNodeStatus(unsigned char status);
unsigned char GetNodeStatus();
void SetForceRedraw(unsigned char on);
unsigned char ForceRedraw();
