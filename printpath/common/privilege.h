// The invoking user's and the program's own ids. A program installed
// set-uid runs as the invoking user and takes its own ids back only for the
// moment it opens a terminal it must write on.
#pragma once

namespace printpath {

// Saves the ids and runs on as the invoking user (real ids as effective,
// the program's ids kept as saved ids).
void privilege_init();
// Takes back the program's effective ids / returns to the invoking user's.
void privilege_raise();
void privilege_lower();
// In a child about to exec: gives up the program's ids for good.
void privilege_drop_for_good();

}  // namespace printpath
