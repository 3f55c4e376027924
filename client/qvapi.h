// Client of the Corvane server's UDP protocol: the public face of the
// library. Addresses, reply records, the request calls (one per server
// operation), registration, the blocking calls and the event pump.
// Calls return 1 for success and 0 for failure; request calls return -1
// when their body cannot be encoded (nothing is sent then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "client/status_report.h"
#include "runtime/outside_field.h"

struct TagValue;

// ---------------------------------------------------------------------------
// Protocol numbers

constexpr uint16_t QV_SERVER_PORT = 9199;

// Commands and sub-commands.
enum QvCommand : uint8_t {
    QV_PRINTER_LIST = 1,
    QV_OP_PANEL_CMD = 2,
    QV_PRINTER_STATUS = 3,
    QV_PRINTER_CMD = 4,
    QV_ADAPTER_CMD = 5,
    QV_SERVER_INFO = 6,
    QV_JOB_CMD = 7,      // job registration (netsend)
    QV_COMMAND_8 = 8,
};

enum QvSubCommand : uint8_t {
    // Printer list (1)
    QV_GET_PRINTER_LIST = 1,
    QV_GET_PRINTER_ENTRY = 2,
    QV_ADD_PRINTER = 3,
    QV_REMOVE_PRINTER = 4,
    QV_CHANGE_PRINTER = 5,
    QV_REGISTER_PRINTER = 6,
    QV_UNREGISTER_PRINTER = 7,
    QV_PRINTER_ENTRY_REPLY = 8,
    QV_LIST_OF_PRINTERS = 9,
    QV_REFRESH_PRINTER = 10,
    // Op panel (2)
    QV_GET_PANEL = 1,
    QV_LOCK_PANEL = 2,
    QV_UNLOCK_PANEL = 3,
    QV_REGISTER_PANEL = 4,
    QV_UNREGISTER_PANEL = 5,
    QV_PRESS_BUTTON = 6,
    QV_CURRENT_PANEL = 7,
    // Printer status (3)
    QV_OLD_CURRENT_STATUS = 1,
    QV_CURRENT_STATUS = 4,
    QV_REGISTER_STATUS = 5,
    QV_UNREGISTER_STATUS = 6,
    // Printer (4) and Adapter (5)
    QV_PRINTER_REQUEST_1 = 1,
    QV_PRINTER_REQUEST_2 = 2,
    QV_DATA_REPLY = 3,
    QV_RESET_PRINTER = 4,
    QV_RESET_ADAPTER = 1,
    QV_ADAPTER_DATA = 2,
    QV_GET_TAG_VARS = 240,
    QV_SET_TAG_VARS = 241,
    QV_TAG_VARS_REPLY = 242,
    // Server info (6)
    QV_REGISTER_CLIENT = 1,
    QV_UNREGISTER_CLIENT = 2,
    QV_SERVER_VERSION = 3,
    QV_GET_PRINTERS_AND_ADAPTERS = 4,
    QV_PRINTERS_AND_ADAPTERS = 5,
    QV_REQUEST_TAG_DEFINITIONS = 6,
    QV_TAG_DEFINITIONS = 7,
    QV_PING_CLIENT = 8,
    // command 7
    QV_REGISTER_JOB = 1,
};

// Packet flags (low byte of the header's flags field).
enum QvPacketFlag : uint16_t {
    QV_FLAG_ACK = 0x01,
    QV_FLAG_FIN = 0x02,
    QV_FLAG_RETRANSMIT = 0x04,
    QV_FLAG_CONTINUE = 0x08,
    QV_FLAG_ERROR = 0x10,
    QV_FLAG_UNSOLICITED = 0x20,
    QV_FLAG_DONE = 0x40,
    QV_FLAG_PING = 0x80,
};

// Session flag: keep the session after a reply (Register panel, Register
// status), so later server messages under the same cli_ident reach the
// same callback.
constexpr uint16_t QV_SESSION_KEEP = 0x0001;

// Sizes of the transport.
constexpr int QV_HEADER_SIZE = 17;
constexpr int QV_CONTROL_SIZE = 18;
constexpr int QV_DEFAULT_PACKET_SIZE = 1500;
constexpr int QV_PACKET_OVERHEAD = 26;
constexpr int QV_MIN_PACKET_SIZE = 64;
constexpr int QV_MAX_PACKET_SIZE = 8192;
constexpr int QV_SEND_BUFFER_SIZE = 8224;
constexpr int QV_RECV_BUFFER_SIZE = 8210;
constexpr int QV_MAX_FRAGMENTS = 200;
// Fragments a reply may have (a list of 100,000 printers takes about 400 at
// the default packet size); later ones are acknowledged and dropped.
constexpr int QV_MAX_REPLY_FRAGMENTS = 4096;
// What the replies not delivered yet (their DONE has not come) may hold at
// once: their records and fragments in all, and how many of them one
// request may have (a kept session's later reports). Beyond either, the
// oldest such reply goes: a kept session's silently (its next report
// replaces it), another request's with the failure form and the text
// QV_TEXT_DROPPED. The first drop of a run is shown once (QVDrepliesdropped).
constexpr size_t QV_MOST_HELD_REPLY_BYTES = 8u << 20;
constexpr int QV_MOST_REPLIES_PER_REQUEST = 4;
constexpr int QV_BODY_BUFFER_SIZE = 65536;

// Intervals in seconds of the library's time base.
constexpr int QV_RESEND_INTERVAL = 3;
constexpr int QV_COMMAND_TIMEOUT = 180;
// The client's FIN for a complete reply whose DONE does not come is sent
// again after QV_RESEND_INTERVAL, then after twice as long each time up to
// this: a server that cannot keep up is not sent more the longer it lags.
constexpr int QV_FIN_RESEND_MOST = 12;

// ---------------------------------------------------------------------------
// Addresses

// How a printer or print server is named. Kind 1: address and port
// character '1', '2' or '9' (6 bytes on the wire); kind 2: address and a
// 16-bit port (7 bytes); kind 3: address alone (5 bytes).
struct AdapterAddress {
    uint8_t kind;
    uint8_t ip[4];       // network order, as stored
    char port_char;      // kind 1
    uint16_t port;       // kind 2
};

enum AdapterAddressKind : uint8_t {
    QV_ADDR_PORT_CHAR = 1,
    QV_ADDR_PORT_NUMBER = 2,
    QV_ADDR_HOST = 3,
};

// ---------------------------------------------------------------------------
// Reply records (their texts are the server's: outside text by type)

enum ReturnType : uint16_t {
    QV_SUCCESS = 1,
    QV_OP_PANEL = 16,
    QV_OLD_STATUS = 17,
    QV_ERROR = 18,
    QV_PRINTER_ENTRY = 19,
    QV_RAW_DATA = 20,
    QV_OTHER = 22,
    QV_TAG_VARS = 23,
    QV_STATUS_CODE = 24,
};

// Error codes the library itself reports in a QV_ERROR record.
constexpr uint16_t QV_ERR_LIBRARY = 0;
extern const char* const QV_TEXT_TRANSMIT_TIMEOUT;   // "Transmit timeout"
extern const char* const QV_TEXT_REFUSED;            // the server's host refused: nothing listens
extern const char* const QV_TEXT_BAD_REPLY;          // reply data shorter than its layout
extern const char* const QV_TEXT_NO_MEMORY;          // decoding ran out of memory
extern const char* const QV_TEXT_DROPPED;            // the reply went past what replies may hold

// Current panel (2/7). Format 100 is the line format, anything else the
// screen format.
struct CurrentPanel {
    uint16_t format;
    uint16_t second_word;
    uint16_t rows;
    uint16_t cols;
    uint16_t lock_state;            // 0 not supported, 3 unlocked, 4 locked
    OutsideRef screen;              // rows x cols characters, or null
    const unsigned char* attributes;  // or null
    uint32_t attributes_length;     // bytes at attributes
};

constexpr uint16_t QV_PANEL_LINE_FORMAT = 100;
constexpr uint16_t QV_PANEL_UNLOCKED = 3;
constexpr uint16_t QV_PANEL_LOCKED = 4;

struct PrinterInput {
    uint8_t head[4];        // as received; head[1] is the input's number
    uint8_t last;           // the byte after the name
    uint16_t capacity;
    OutsideRef name;
};

struct PrinterOutput {
    uint8_t number;
    uint16_t capacity;
    OutsideRef name;
};

struct PrinterSupply {
    uint8_t number;
    uint8_t second;
    OutsideRef text;
};

struct PrintHead {
    uint8_t id;
    uint8_t location;
    OutsideRef description;
};

constexpr int QV_MAX_INPUTS = 32;
constexpr int QV_MAX_OUTPUTS = 16;
constexpr int QV_MAX_OPTIONS = 16;
constexpr int QV_MAX_SUPPLIES = 32;
constexpr int QV_MAX_PRINT_HEADS = 8;

struct PrinterInputList { uint8_t count; PrinterInput* entries[QV_MAX_INPUTS]; };
struct PrinterOutputList { uint8_t count; PrinterOutput* entries[QV_MAX_OUTPUTS]; };
struct PrinterOptionList { uint8_t count; OutsideRef entries[QV_MAX_OPTIONS]; };
struct PrinterSupplyList { uint8_t count; PrinterSupply* entries[QV_MAX_SUPPLIES]; };
struct PrintHeadList { uint8_t count; PrintHead* entries[QV_MAX_PRINT_HEADS]; };

// General information of a printer entry: one program-wide record, refilled
// by every Printer entry reply.
struct PrinterGeneralInfo {
    uint8_t color;
    uint8_t duplex;
    uint8_t extra1;     // the two further bytes, 255 when absent
    uint8_t extra2;
    uint32_t memory;
    OutsideRef name;
    OutsideRef npa_revision;
    OutsideRef serial_number;
    PrinterInputList* inputs;
    PrinterOutputList* outputs;
    PrinterOptionList* options;
    PrinterSupplyList* supplies;
    PrintHeadList* print_heads;
};

struct PrinterEntry {
    AdapterAddress address;
    OutsideRef name;
    OutsideRef desc;
    OutsideRef community;
    OutsideRef community_write;
    uint16_t printer_model;
    uint16_t adapter_type;
    uint16_t features;
    PrinterGeneralInfo* general;
};

// Feature bits of a printer entry.
enum PrinterFeature : uint16_t {
    READ_OPPANEL = 0x0001,
    PRESS_BUTTONS = 0x0002,
    RESET_PRINTER = 0x0004,
    RESET_ADAPTER = 0x0008,
    PRINTER_OEM_VARS = 0x0010,
    REG_OPPANEL = 0x0020,
    GET_STATUS = 0x0040,
    REG_STATUS = 0x0080,
    LOCK_PANEL = 0x0100,
    EXTENDED_PRINTER_INFO = 0x0200,
    ADAPTER_NEEDS_FLASHING = 0x0400,
    VENDOR_READ_OPPANEL = 0x0800,
    VENDOR_STATUS = 0x1000,
};

struct QvErrorInfo {
    uint16_t code;
    OutsideRef text;    // the server's, or one of the library's texts above
};

struct QvOldStatus {
    uint16_t first;
    uint16_t second;
};

struct QvRawData {
    uint16_t length;
    const unsigned char* data;
};

// The decoded reply handed to a callback; valid only during the call.
struct ReturnInfo {
    uint16_t type;
    union {
        uint16_t success_code;      // QV_SUCCESS
        CurrentPanel panel;         // QV_OP_PANEL
        QvOldStatus old_status;     // QV_OLD_STATUS
        QvErrorInfo error;          // QV_ERROR
        PrinterEntry printer_entry; // QV_PRINTER_ENTRY
        QvRawData raw;              // QV_RAW_DATA
        TagValue* tag_vars;         // QV_TAG_VARS
        StatusReport status;        // QV_STATUS_CODE
    };
};

// ---------------------------------------------------------------------------
// Callbacks and the request tables

// The callback that every request names. Decoded replies and time-outs of
// ordinary requests: reply is a ReturnInfo*, user_data the request's datum.
// Undecoded replies (Get printer list, Register client, the tag-definitions
// request, Adapter sub-command 2): reply is the reply's ActiveEntry* (null
// on a time-out), user_data is 0.
typedef void (*RequestCallback)(void* reply, intptr_t user_data);

// One received fragment, or after joining the whole reply (fragment 0).
struct DataBlock {
    uint32_t length;
    uint16_t seq;
    unsigned char* data;
    DataBlock* next;
};

struct SessionEntry {
    uint8_t command;
    uint8_t sub_command;
    uint16_t flags;
    uint16_t cli_ident;
    RequestCallback callback;
    intptr_t user_data;
    // Set when a reply has opened its Active entry: a request without the
    // keep flag takes that one reply, later ones are acknowledged and dropped.
    uint8_t answered;
    // Set when the server's host refused while the request waited: its
    // failure report says so instead of "Transmit timeout".
    uint8_t refused;
    // A kept session: its end has been asked for (an unregistration sent).
    uint8_t ending;
    // An unregistration: the kept session it ends (valid while ends_set).
    uint8_t ends_set;
    uint16_t ends;
};

struct SentqEntry {
    uint8_t command;
    uint8_t sub_command;
    uint16_t flags;
    uint16_t cli_ident;
    uint32_t length;
    unsigned char* data;
    uint16_t acked_count;
    uint16_t fragment_count;
    time_t command_deadline;
    time_t ack_deadline;
    uint8_t acked[QV_MAX_FRAGMENTS];
    time_t fin_deadline;
    uint32_t deadline_place;     // its place in the deadline queue + 1; 0: none
};

struct ActiveEntry {
    AdapterAddress sender;
    uint8_t command;
    uint8_t sub_command;
    uint16_t flags;
    uint16_t cli_ident;
    uint16_t srv_ident;
    uint16_t fragment_count;
    uint16_t last_fragment;      // 0xFFFF until the last fragment arrived
    DataBlock* data;
    RequestCallback callback;
    intptr_t user_data;
    time_t data_deadline;
    time_t fin_deadline;
    uint16_t fin_interval;       // seconds to the next FIN resend (doubles)
    uint16_t session_flags;      // the request's, copied with its callback
    uint32_t deadline_place;     // its place in the deadline queue + 1; 0: none
};

// ---------------------------------------------------------------------------
// Registration and blocking calls

// Opens the client socket and registers with the server at the dotted IPv4
// address. On success *version is the server's version text (owned by the
// library, valid until the next registration). Must be the first call.
int qv_register_client(const char* server, uint8_t client_kind, OutsideRef* version);
// The same, but a server that has not answered within seconds of real time
// counts as not answering (sooner when the protocol's time-out comes
// first); its registration request is then withdrawn. 0 seconds waits for
// the protocol's time-out alone.
int qv_register_client_within(const char* server, uint8_t client_kind, OutsideRef* version,
                              long seconds);
int qv_unregister_client();
// The same, but it waits for the server's answer at most seconds of real
// time (0: the protocol's time-out alone); unanswered, the request is
// withdrawn and the registration state is -1.
int qv_unregister_client_within(long seconds);
// The server's printer list: *list is a new array of *count new addresses
// (null for 0), which the caller keeps. The count may pass 65,535: the
// reply's count field then holds its low 16 bits. The list is the printers
// it counts; what follows them is ignored. 1, or 0 when no list came (a
// time-out, a refusal, an error reply), or QV_LIST_MALFORMED when fewer
// addresses than the count can be read after it.
int qv_get_printer_list(AdapterAddress*** list, uint32_t* count);
constexpr int QV_LIST_MALFORMED = -2;
int qv_get_tag_definitions();
int qv_get_printers_and_adapters(int* printers, int* adapters);
// The same request without waiting: its reply (type 22) or its failure
// reaches cb with user.
int qv_request_printers_and_adapters(RequestCallback cb, intptr_t user);
// Sets the packet size; returns the new max_data, or -1 (after message 633
// on standard output) for a size outside 64..8192. The caller then ends.
int qv_set_packet_size(int size);
int qv_max_data();

// The client socket, -1 before registration.
int qv_client_socket();
// The registration state: 1 registered, 0 not, -1 failed.
int qv_registration_state();

// ---------------------------------------------------------------------------
// Request calls

int qv_get_printer_entry(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_add_printer(const AdapterAddress* address, const char* name, const char* read_community,
                   const char* write_community, RequestCallback cb, intptr_t user);
int qv_remove_printer(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_change_printer(const AdapterAddress* address, const char* name, const char* read_community,
                      const char* write_community, RequestCallback cb, intptr_t user);
int qv_register_printer(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_unregister_printer(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_refresh_printer(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_get_panel(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_lock_panel(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_unlock_panel(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_register_panel(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_unregister_panel(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_press_button(const AdapterAddress* address, int button, RequestCallback cb, intptr_t user);
int qv_register_status(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_unregister_status(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_reset_printer(const AdapterAddress* address, RequestCallback cb, intptr_t user);
int qv_reset_adapter(const AdapterAddress* address, RequestCallback cb, intptr_t user);
// command is QV_PRINTER_CMD (4) or QV_ADAPTER_CMD (5); index may be null.
int qv_get_tag_vars(const AdapterAddress* address, int command, int group, const uint16_t* index,
                    RequestCallback cb, intptr_t user);
int qv_set_tag_vars(const AdapterAddress* address, int command, int group, const uint16_t* index,
                    const TagValue* values, RequestCallback cb, intptr_t user);
int qv_send_adapter_data(const AdapterAddress* address, const unsigned char* data, uint16_t length,
                         RequestCallback cb, intptr_t user);

// The two printer requests without an address.
struct QvCountedData {
    uint16_t length;
    const unsigned char* data;
};
int qv_printer_request_1(const unsigned char block[12], RequestCallback cb, intptr_t user);
int qv_printer_request_2(const unsigned char block[12], const QvCountedData* data,
                         RequestCallback cb, intptr_t user);

// ---------------------------------------------------------------------------
// Transport and event pump

// Sends one request of the given data; 1 when every fragment went out, 0
// when it could not be sent (its callback then receives the failure form
// from the next timer pass, or at once when the request could not be made:
// no request number came free, no memory). A kept session's request
// (status or panel registration) that could not be made returns -1 and its
// callback hears nothing: the caller has not marked it made yet, and asks
// again later.
int qv_send_packet(uint8_t command, uint8_t sub_command, uint16_t session_flags,
                   const unsigned char* data, uint32_t length, RequestCallback cb, intptr_t user);
void qv_recv_packet();
void qv_ping_reply();

// What one pass of the event pump saw.
enum class PumpResult {
    Failed = -1,     // select failed (errno tells why)
    WaitEnded = 0,   // the wait ran out (timers ran)
    Datagram = 1,    // a datagram was handled
    FdReadable = 2,  // only fd was readable
};
// One pass of the event pump: waits until the client socket or fd (>= 0)
// is readable, or the sooner of the library's next deadline and the
// caller's wait (0, 0 = no limit) has passed.
PumpResult qv_process_events(int fd, long seconds, long microseconds);
// The interrupt hook (null: none): the pump calls it before each wait and
// when a signal interrupts a wait, so that a program can act on a signal
// its handler only recorded (the main program ends there).
void qv_set_interrupt_hook(void (*hook)());
PumpResult qv_select_events(int fd, long seconds, long microseconds);
// Runs the due timers; *ms (may be null) = milliseconds of real time to the
// next deadline, 0 when none. Always 1.
int qv_next_timeout_ms(uint32_t* ms);
// Milliseconds of real time that seconds of the library's clock take
// (fewer while the clock runs fast for tests).
uint32_t qv_real_ms(unsigned seconds);

// Window of requests in flight for a burst of requests, such as the load of
// every printer's entry. While a window is set (limit above 0), sending a
// request without session flags first pumps events until fewer than limit
// such requests wait for their reply; a request sent from a callback during
// that wait does not wait again. 0 switches it off (the default).
// qv_load_window() is the window that the client socket's receive buffer
// holds without dropping replies (a few dozen); a loader sets it around its
// sends:
//   int saved = qv_request_window();
//   qv_set_request_window(qv_load_window());
//   for each printer: send its entry request (the send waits for a slot)
//   qv_set_request_window(saved);
//   pump until the last replies are in
void qv_set_request_window(int limit);
int qv_request_window();
int qv_load_window();
// Requests without session flags whose reply (or failure) has not reached
// their callback yet.
int qv_unanswered_requests();
// Requests of every kind (registrations too) sent and not yet answered in
// any part: what the server still has to take up.
int qv_requests_in_flight();
// Kept sessions (status and panel registrations) held now. A program keeps
// at most QV_MOST_KEPT_SESSIONS: each holds a request number of the 16-bit
// space until it ends, and the other half of the space serves the requests
// in flight and the numbers that rest after their request ended.
// A registration whose end has been asked for (qv_unregister_status,
// qv_unregister_panel) no longer counts here: it counts among the ending
// sessions until the server's answer, or the end of the unregistration
// request (answered, failed or timed out), ends it.
int qv_kept_sessions();
constexpr int QV_MOST_KEPT_SESSIONS = 32768;
int qv_ending_sessions();
// Session entries of every kind (requests in flight, kept and ending
// sessions): each holds a request number. A program keeps them below
// QV_MOST_HELD_SESSIONS, so that a quarter of the space is left for the
// numbers that rest after their request ended; a registration that would
// go past either bound is not made (qv_room_for_registration).
int qv_held_sessions();
constexpr int QV_MOST_HELD_SESSIONS = 49152;
// Room for one more registration: within both bounds, and a request number
// free now (a registration never waits for one).
bool qv_room_for_registration();
// Datagrams of any kind taken from the server so far: while they come, the
// server is there, however long one answer takes.
unsigned long qv_server_datagrams();
constexpr int QV_LOAD_WINDOW_MAX = 32;

