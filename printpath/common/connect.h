// Connections to a print server: host names, the TCP connect with its retry
// rules, the reply to a start job, and the intervention-required channel's
// messages.
#pragma once

#include <netinet/in.h>
#include <string>

#include "printpath/common/wire.h"

namespace printpath {

enum class ConnectMode { Retry, NoRetry, Probe };

enum class ConnectFlavour { JobSender, Device };

// Resolves a host: a name holding a letter through the host database, any
// other text as a dotted address. 0, or -1 when it does not resolve.
int resolve_host(const std::string& host, struct in_addr* out);

// Dotted form of a resolved host, or empty.
std::string dotted_address(const std::string& host);

// Connects to the print server's port; the socket, or -1. A host that does
// not resolve, or (for the device) cannot be reached, is a notice and ends
// the program with the status of a job not printed.
int connect_printer(const std::string& host, int port, ConnectMode mode, ConnectFlavour flavour,
                    bool device_mode);

// Reads one intervention-required message from the IR socket, acknowledges
// it and dispatches its notice. 0, or -1 when the channel closed or failed.
int handle_ir_message(int fd, const std::string& printer_host);

// Reads what the print server answers to a start job, until it is a whole
// reply or plainly none, waiting at most seconds in all and making at most
// 100 reads; the bytes in reply, the verdict returned.
StartReply read_start_reply(int fd, uint8_t (&reply)[kNpaStartReplySize], int seconds);

// Writes the whole buffer on a blocking or non-blocking socket, waiting for
// it to take more; 0, or -1 with errno.
int send_all(int fd, const void* data, size_t len);

// The bytes handed to a data connection that the print server has not
// acknowledged (the kernel still holds them for it); 0 when not known.
long long unacknowledged_bytes(int fd);

// The receive window the print server gave in its last acknowledgement
// (room it has for bytes not yet read); -1 when not known.
long long peer_window(int fd);

// Closes a data connection at once, with a reset, whatever it still holds
// (what it held is counted as lost).
void close_at_once(int fd);

}  // namespace printpath
