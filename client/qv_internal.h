// Inner workings of the client library shared between its modules and its
// unit tests: the Session, Sentq and Active tables, the timer passes, the
// fragment lists, reply processing, and the time base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sys/select.h>
#include <sys/types.h>

#include "client/qvapi.h"

// --- time base ---

// Seconds of the library's clock (deadlines are compared with it).
time_t qv_now();
// Replaces the clock (null restores the system clock).
void qv_set_clock(time_t (*clock)());
// Runs the clock scale times faster than real time (1 = real time); the
// pump's waits are shortened to match. For tests and benchmarks.
void qv_set_time_scale(unsigned scale);
// Takes the time scale from the environment variable below (a whole number
// from 1 to 1000) unless one was chosen with qv_set_time_scale. Ignored in
// programs that run with privileges their user does not have. Registration
// calls it, so that tests can run the installed programs' time-outs fast.
constexpr const char* QV_TIME_SCALE_VARIABLE = "QV_CLIENT_TIME_SCALE";
void qv_time_scale_from_environment();

// --- the socket (client/socket.cpp) ---

// Server port used by qv_register_client (default 9199); tests use others.
void qv_set_server_port(uint16_t port);
// Opens, binds and connects the socket to the server at the dotted address;
// 1, or 0 after the failing call's message.
int qv_open_socket(const char* server);
void qv_close_socket();
// The server's address in network order, and whether a sender is it.
struct sockaddr_in;
uint32_t qv_server_ip();
bool qv_from_server(const sockaddr_in& from);
// Sends one datagram to the server; false when it did not go out whole.
bool qv_send_datagram(const unsigned char* packet, size_t length);
// Control packets (18 bytes) go out together: queued, and sent in one call
// at the end of a batch (qv_begin_batch .. qv_end_batch, which nest), at
// once outside one, and whenever qv_flush_controls is called.
void qv_queue_control(const unsigned char* control);
void qv_flush_controls();
void qv_begin_batch();
void qv_end_batch();
// Reads one datagram without waiting: its length, or -1 with errno (EAGAIN
// when none is ready). A refusal (ECONNREFUSED) is handed on to
// qv_server_refused.
ssize_t qv_receive_datagram(unsigned char* buffer, size_t size, sockaddr_in* from);
// The receive buffer asked for, and what one request in flight may hold of
// it (acknowledgement, FIN, a reply fragment and DONE, each taking up to a
// page of kernel memory): the load window is the buffer given over this,
// at most QV_LOAD_WINDOW_MAX.
constexpr int QV_RECEIVE_BUFFER_BYTES = 512 * 1024;
constexpr int QV_BYTES_PER_REQUEST = 4 * 4096;
// Refusals seen and datagrams sent again (fragments and FINs), for tests
// and benchmarks.
unsigned long qv_refusal_count();
unsigned long qv_resend_count();

// --- tables ---

int compare_ident(uint16_t a, uint16_t b);

// Slot search: returns 1 and *position when found; 0 and the insertion
// position when absent.
int find_session_slot(uint16_t key, int* position);
int find_sentq_slot(uint16_t key, int* position);
int find_active_slot(uint16_t key, int* position);
int grow_session_table();
int grow_sentq_table();
int grow_active_table();
SessionEntry* get_session(uint16_t key);
SentqEntry* get_sentq(uint16_t key);
ActiveEntry* get_active(uint16_t key);
SessionEntry* add_session(uint16_t key, uint16_t flags, RequestCallback cb, intptr_t user);
SentqEntry* add_sentq(uint16_t key);
ActiveEntry* add_active(uint16_t key);
SessionEntry* find_session(uint16_t key);
SentqEntry* find_sentq(uint16_t key);
ActiveEntry* find_active(uint16_t key);
int remove_session(uint16_t key, int force);
int remove_sentq(uint16_t key);
int remove_active(uint16_t key);
void print_session_table();
void print_sentq_table();
void print_active_table();
int sentq_count();
int session_count();
int active_count();
int session_capacity();
// The key at a position of a table (for tests), -1 past the end.
int session_key_at(int position);
// Entries by position, null past the end.
SentqEntry* sentq_at(int position);
ActiveEntry* active_at(int position);
// Takes an entry out of its table without freeing it (the caller frees it),
// so that callbacks run for it cannot find it again; null when absent.
SentqEntry* detach_sentq(uint16_t key);
ActiveEntry* detach_active(uint16_t key);
void free_sentq_entry(SentqEntry* entry);
void free_active_entry(ActiveEntry* entry);
// True when a Session or Sentq entry holds the cli_ident (no trace).
bool qv_ident_in_use(uint16_t key);
// The request unregistration ends the kept session registration: that one
// counts as ending (qv_ending_sessions) and ends with the request.
void qv_mark_ending(uint16_t registration, uint16_t unregistration);
// The Active entry of the key, without trace lines.
ActiveEntry* qv_find_active_quietly(uint16_t key);
// The cli_ident of the last request that qv_send_packet sent, or -1.
int qv_last_sent_ident();
// After a registration (command: its command byte) was sent for the
// address, and after an unregistration of it was sent: the one ends the
// other (client/registrations.cpp).
void qv_note_registration(uint8_t command, const AdapterAddress* address);
void qv_note_unregistration(uint8_t command, const AdapterAddress* address);
void qv_forget_registrations();
// Frees every entry of the three tables (tests, and a second registration).
void qv_reset_tables();

// --- flow control ---
void qv_set_flow_control(int on);
int qv_outstanding_requests();
// A request with those session flags has ended: a kept session's never
// raised the count, and leaves it as it is.
void qv_lower_outstanding(uint16_t session_flags);
// Before a request is sent: the flow-control wait, and the wait for a free
// slot of the request window (qv_set_request_window). Each waits at most
// kReplyWaitSeconds of protocol time; false when the room did not come (the
// request then fails, and qv_lower_outstanding takes it off the count).
bool qv_flow_control_wait(uint16_t session_flags);
bool qv_window_wait(uint16_t session_flags);

// --- deadlines in time order (client/deadlines.cpp) ---
// Every Sentq and Active entry with an armed deadline has a place in its
// table's queue, ordered by its soonest deadline (then by key). Whatever
// changes an entry's deadlines calls the first two; an entry leaves its
// queue as it leaves its table (tables.cpp).
void qv_sentq_deadlines_changed(SentqEntry* e);
void qv_active_deadlines_changed(ActiveEntry* e);
void qv_sentq_unqueue(SentqEntry* e);
void qv_active_unqueue(ActiveEntry* e);
// The entry whose deadline comes first and that deadline; null and 0 when
// none is armed.
SentqEntry* qv_sentq_soonest(time_t* due);
ActiveEntry* qv_active_soonest(time_t* due);
// Whether a deadline was armed sooner than every one queued at the time
// since the last call (which clears it): a program that runs the timer
// passes from its own timer must look at the tables again.
bool qv_take_sooner_deadline();
// Entries the timer passes have looked at, and the entries queued (tests
// and benchmarks).
unsigned long qv_deadline_visits();
size_t qv_queued_deadlines();

// --- time-outs and pump ---
void transmit_timeout(uint16_t cli_ident);
// The server's host refused a datagram: every request still waiting (sent,
// or its reply coming in) ends at the next timer pass with the library's
// error and the text QV_TEXT_REFUSED, instead of at its time-out.
void qv_server_refused();
// The number of requests without session flags whose callback has not run
// (their Session entries).
int unanswered_requests();
long sentq_timeouts();
long active_timeouts();
// Runs both timer passes, adds the client socket to read_set (raising
// *bound), sets *timeout to the sooner deadline (real time) and
// *no_deadline when none is armed.
struct timeval;
int set_select_timeout(int* bound, fd_set* read_set, timeval* timeout, int* no_deadline);

// --- transport ---
int qv_resend_packet(SentqEntry* entry);
int qv_resend_fin(uint8_t command, uint8_t sub_command, uint16_t cli_ident, uint16_t srv_ident);
int mark_fragment_acked(SentqEntry* entry, unsigned fragment);
// Handles one datagram as if it had been read from the socket (the receive
// path after the read); from is the sender in network order.
void qv_handle_datagram(unsigned char* packet, size_t length, uint32_t from_ip, uint16_t from_port);
// Reads and handles one datagram if one is ready: 1 when a datagram (or a
// receive error) was taken, 0 when none was ready.
int qv_receive_one();
// --- request numbers (client/idents.cpp) ---
// How long a number rests once its request has ended, in seconds of the
// library's clock. After the exchange ended (the reply's DONE, or the
// forced end of a kept session) a resend interval: what the server sent or
// took in during its last resend pass has arrived by then. After a request
// ended without it (its time-out, a refusal, a withdrawal) the command
// time-out: the server may still be working on it, and answer it late.
constexpr long QV_IDENT_REST_ENDED = QV_RESEND_INTERVAL;
constexpr long QV_IDENT_REST_UNFINISHED = QV_COMMAND_TIMEOUT;
// The next cli_ident that no Session or Sentq entry holds and that does not
// rest (advancing the counter); -1 when there is none.
int qv_next_cli_ident();
// Whether a number is free now (the counter is left at it).
bool qv_cli_ident_free();
// A Session or Sentq entry left its table: its number may be free.
void qv_ident_released();
// The same, but when there is none it pumps until one comes free, at most
// the command time-out of protocol time (not again from a callback run
// meanwhile); -1 when none came.
int qv_wait_cli_ident();
// The number rests at least seconds from now (a longer rest stays).
void qv_rest_ident(uint16_t ident, long seconds);
bool qv_ident_resting(uint16_t ident);
void qv_set_next_cli_ident(uint16_t value);
// Every number free again, the counter back at 1 (qv_close).
void qv_reset_idents();
// Closes the socket and clears the library's state (tests).
void qv_close();

// --- what replies not delivered yet hold (client/held_replies.cpp) ---
// A reply's Active entry was made, holds change bytes more (a fragment in,
// or out), or is gone (taken out of its table).
void qv_reply_opened(const ActiveEntry* e);
void qv_reply_holds(const ActiveEntry* e, ptrdiff_t change);
void qv_reply_closed(uint16_t srv_ident);
// After a fragment of a reply to the request: drops the oldest replies
// past QV_MOST_REPLIES_PER_REQUEST of that request and past
// QV_MOST_HELD_REPLY_BYTES in all.
void qv_bound_held_replies(uint16_t cli_ident);
// What they hold now (tests); forgetting it all (qv_reset_tables).
size_t qv_held_reply_bytes();
void qv_reset_held_replies();

int New_data_blk(DataBlock** list, const unsigned char* data, uint32_t length, uint16_t seq);
DataBlock* find_data_block(DataBlock* list, uint16_t seq);
void count_data_blocks(const DataBlock* list, uint32_t* total, uint32_t* count);
DataBlock* combine_data(DataBlock** list);
void free_data_blocks(DataBlock** list);

// --- replies ---
// Calls a request's callback (nothing for none) and counts the call: the
// event pump returns after timer passes that ran a callback.
void qv_run_callback(RequestCallback cb, void* reply, intptr_t user);
void process_response(ActiveEntry* entry);
// Calls a callback with the failure form of a request (null for the four
// undecoded requests, else a QV_ERROR record with code 0 and text).
void qv_deliver_failure(RequestCallback cb, intptr_t user, uint8_t command, uint8_t sub_command,
                        const char* text);
// True for the requests whose replies and time-outs reach the callback
// undecoded.
bool qv_undecoded_request(uint8_t command, uint8_t sub_command);
// Decoders of process_response, over writable reply data. 0, or -1 when
// the data is shorter than its layout (or memory ran out).
int decode_printer_entry(unsigned char* data, size_t length, PrinterEntry* entry);
void free_printer_entry_lists(PrinterEntry* entry);
int decode_current_panel(unsigned char* data, size_t length, CurrentPanel* panel,
                         char** screen_buffer, unsigned char** attribute_buffer);
// 0, QV_LIST_MALFORMED, or -1 when memory ran out.
int decode_printer_list(const unsigned char* data, size_t length, AdapterAddress*** list,
                        uint32_t* count);
// Pumps until *state is no longer 0 (a blocking call's reply or failure
// came), at most kReplyWaitSeconds of protocol time; a request of that
// command still unanswered then is withdrawn and *state becomes -1.
void qv_wait_state(int* state, uint8_t command, uint8_t sub_command);
// Takes back every request of that command still waiting: its entries go,
// nothing is sent for it again and no callback runs for it.
void qv_withdraw_requests(uint8_t command, uint8_t sub_command);

// The library's request-body buffer.
extern unsigned char qv_body_buffer[QV_BODY_BUFFER_SIZE];
