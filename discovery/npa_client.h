// NPA client over UDP: one socket, a send queue per print server with one
// command in flight, resending, matching of reply datagrams to the waiting
// command, acknowledgement, duplicate suppression, reassembly of replies that
// span several datagrams, alert ordering, time-outs and a callback per
// command. Driven from the program's event loop.
//
// Request datagram (to UDP port 9300 of the print server), big-endian:
//   INA header   0  2  length of the rest of the INA header: 5
//                2  1  INA port (destination inside the print server)
//                3  4  packet id
//   NPA request  7  1  0xA5
//                8  2  data length + 3
//               10  1  flags: (reply type << 4) | 0x40
//               11  1  command
//               12  1  subcommand
//               13  n  data (at most 252 bytes)
// Reply datagram:
//   INA header   0  2  N: length of the rest of the INA header, 5 or 9
//                2  2  acknowledgement number
//                4  2  sequence number
//                6  1  INA port
//                7  4  packet id (only when N is 9)
//   NPA reply  N+2  1  0xA5
//                   2  length, counted from the flags byte
//                   1  flags: 0x80 error (kind in 0x0c), 0x40 NPAP/LU,
//                      0x20 CONTINUE (more datagrams follow), 0x10 reply
//                   1  command
//                   1  subcommand (only in the datagram of sequence 0)
//                   n  data
// Acknowledgement: the reply's 2-byte acknowledgement number as received, to
// UDP port 9301 of the print server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <vector>

enum NpaStatus : uint8_t {
    NPA_OK = 0,
    NPA_TIMEOUT = 1,          // the command got no reply
    NPA_CONNECT_TIMEOUT = 2,  // a reply was begun and not finished in time
    NPA_CMD_REJECTED = 0x80,
    NPA_DATA_ERROR = 0x84,
    NPA_CMD_ERROR = 0x88,
    NPA_ADV_ERROR = 0x8c,
};

enum NpaSessionFlags : uint8_t {
    NPA_KEEP_SESSION = 0x80,   // keep the session after a reply
    NPA_ANY_SUBCOMMAND = 0x40, // match any subcommand and store the reply's
    NPA_NO_ASSEMBLY = 0x20,    // do not join the data blocks
    NPA_NO_REPLY = 0x08,       // the command leaves the queue once sent
    NPA_FROM_PORT0 = 0x04,     // match replies from INA port 0
};

struct NpaSession;
struct NpaSendHost;
using NpaCallback = void (*)(NpaSession* session);

struct NpaDataBlock {
    uint16_t length;
    uint16_t sequence;
    unsigned char* bytes;
    NpaDataBlock* next;
};

struct NpaSession {
    sockaddr_in server;
    uint8_t ina_port;
    uint8_t flags;
    uint8_t command;
    uint8_t subcommand;
    uint16_t blocks_received;
    uint16_t blocks_expected;
    NpaDataBlock* blocks;
    NpaCallback callback;
    void* user_data;
    uint8_t status;
    uint8_t reply_type;
    uint32_t packet_id;
    uint16_t server_id;
    uint16_t last_alert_id;
    NpaSendHost* host;
};

// The reply data handed to a callback (the joined blocks); empty on a time-out.
const unsigned char* npa_reply_data(const NpaSession* session, size_t* length);

// Opens the socket (any address, any port): 0, or 3 with a message.
int npa_init();
int npa_socket();
// Queues a command; it goes out at once when its print server is idle.
void npa_send(const sockaddr_in& server, uint8_t ina_port, uint8_t session_flags,
              uint8_t command, uint8_t subcommand, const unsigned char* data, size_t length,
              uint8_t reply_type, NpaCallback callback, void* user_data);
// Handles the ICMP reports queued on the socket (a refusal ends the command
// it concerns), then receives and handles one datagram.
void read_npa_packet();
// The destination (print server address and UDP port) refused a datagram:
// a command in flight to it ends at once as one that got no reply (status
// 1), and the next command of its queue goes out. Nothing else is ended.
void npa_refused(const sockaddr_in& destination);
// Runs the due resends and connection expiries; milliseconds to the earliest
// pending deadline, or 0 when none is pending.
long npa_timer_step();
// Event-loop hook: adds the socket to the poll set, runs the timer step and
// reports the time to the next deadline; *blocking when none is pending.
void npa_select_hook(std::vector<pollfd>& fds, long* timeout_ms, bool* blocking);
// Frees every session, queue and connection and closes the socket.
void npa_shutdown();

// For tests: the clock (monotonic milliseconds) and the acknowledgement port.
void npa_set_clock(long long (*now_ms)());
void npa_set_ack_port(uint16_t port);
// The packet id the next queued command gets (for tests).
void npa_set_next_packet_id(uint32_t id);
