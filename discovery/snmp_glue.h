// The discovery program's use of the Net-SNMP library: start-up without any
// configuration or MIB text files, the loaded MIB tree handed to the library,
// asynchronous GET requests on one session per probe (SNMP version 1), and
// the library's descriptors and time-outs for the event loop.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <net-snmp/library/large_fd_set.h>

#include <poll.h>
#include <string>
#include <vector>

#include "discovery/mib_file.h"

struct SnmpRequest;

// (status, session, variables, request): status -1 for a time-out after the
// last retry or a failed send, 0 for an error-free GET response (variables
// present), else the SNMP error status 1 to 5 (or another non-zero value for
// a message that is not a GET response) with no variables. True when the
// session stays open (another request was sent on it). Each request's
// callback runs at most once.
using SnmpProbeCallback = bool (*)(int status, netsnmp_session* session,
                                   netsnmp_variable_list* vars, SnmpRequest* request);

// One request's callback data. The glue owns it together with its session:
// it lives until the session is closed, so that whatever the library still
// hands back for it (resends, a close with the request outstanding) finds it.
struct SnmpRequest {
    SnmpProbeCallback callback;
    int argument;               // the type index for the printer-name step
    unsigned long long probe;   // the probe the request belongs to
    bool done;                  // its callback has run (or it was never sent)
};

// Result of sending a request.
enum class SnmpSend {
    Sent,
    Unreachable,   // the address cannot be sent to (no route, refused, ...)
    Failed,        // no send for a local reason (no buffers, no session, ...)
};

struct SnmpSettings {
    const char* read_community;
    long timeout_us;
    int retries;
};

// Starts the library and hands it the loaded tree.
void snmp_glue_start(MibNode* root, const SnmpSettings& settings);
void snmp_glue_stop();

// A session to the address (UDP 161), or null when it cannot be opened.
netsnmp_session* snmp_glue_open(const char* address);
// Closes the session and frees its requests once the library has returned
// from its callbacks; nothing of it is called back any more.
void snmp_glue_close_later(netsnmp_session* session);
// Sends a GET of the textual identifiers; identifiers that do not resolve are
// reported and left out. first marks the first request of a probe (trace).
// When it is not sent, nothing is called back.
SnmpSend snmp_glue_get(netsnmp_session* session, const char* const* names, int count,
                       SnmpProbeCallback callback, int argument, unsigned long long probe,
                       bool first);
// The kind of a send failure with the given errno.
SnmpSend snmp_send_failure_kind(int error);
// Sessions open or waiting to be closed (for tests).
int snmp_glue_sessions();

// Event-loop rows: the library's descriptors and its next deadline (running
// its time-out processing while a deadline has already passed), its time-out
// processing, and reading the descriptors that poll found readable or in
// error. A session's socket reports the ICMP errors of what it sent: when
// its host refuses the SNMP port, the requests waiting on it end at once
// with status -1 (a silent host still gets the time-out and the retries).
void snmp_glue_select_info(std::vector<pollfd>& fds, long* timeout_ms, bool* blocking);
void snmp_glue_timeout();
void snmp_glue_read(const std::vector<pollfd>& fds);

// The text of a variable's value (octet strings as their bytes), cut to 256.
std::string snmp_value_text(const netsnmp_variable_list* v);
