// The pseudo-terminal of a network device: a master side the daemon reads
// the job from, and a slave side offered to the spooler under a link in /dev.
#pragma once

#include <string>

// Opens a pseudo-terminal pair whose slave side only root and the spooler's
// group may open (mode 0660; 0600 when no spooler group is known), in raw
// mode (bytes pass unchanged) with the modes that carry the written bytes
// held raw; the slave's name in *slave. The daemon keeps only the master.
// 0, or -1.
int open_pty_device(int* master, std::string* slave, bool debug);

// Puts the slave side back into raw mode through the master when someone
// changed its modes: 1 when it did, 0 when they were raw, -1 on failure.
// Traces nothing, so that the device's reader thread may call it.
int pty_make_raw(int master);

// Hangs the slave side up for every process that has it open now: their
// writes fail from then on (EIO) and what they wrote before stays for the
// master to read; later opens work as before. 0, or -1 (the daemon lacks
// the right, or the slave could not be opened). Traces nothing.
int pty_hang_up(int master);
