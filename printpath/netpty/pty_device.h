// The pseudo-terminal of a network device: a master side the daemon reads
// the job from, and a slave side offered to the spooler under a link in /dev.
#pragma once

#include <string>

// Opens a pseudo-terminal pair, puts the slave side into raw mode (bytes
// pass unchanged), makes it writable by everyone, and after 5 seconds
// makes link_path a symbolic link to it. 0, or -1.
int open_pty_device(int* master, int* slave, const std::string& link_path, bool debug);
