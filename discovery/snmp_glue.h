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

// (status, session, variables, request): status -1 for a time-out or a send
// failure, 0 for an error-free GET response (variables present), else the
// SNMP error status 1 to 5 (or another non-zero value for a message that is
// not a GET response) with no variables. True when the session stays open
// (another request was sent on it).
using SnmpProbeCallback = bool (*)(int status, netsnmp_session* session,
                                   netsnmp_variable_list* vars, SnmpRequest* request);

struct SnmpRequest {
    SnmpProbeCallback callback;
    int argument;       // the type index for the printer-name step
    void* probe;        // the probe the request belongs to
};

struct SnmpSettings {
    const char* read_community;
    long timeout_us;
    int retries;
};

// Starts the library and hands it the loaded tree.
void snmp_glue_start(MibNode* root, const SnmpSettings& settings);
void snmp_glue_stop();
MibNode* snmp_glue_mib();

// A session to the address (UDP 161), or null when it cannot be opened.
netsnmp_session* snmp_glue_open(const char* address);
// Closes the session once the library has returned from its callbacks.
void snmp_glue_close_later(netsnmp_session* session);
// Sends a GET of the textual identifiers; identifiers that do not resolve are
// reported and left out. first marks the first request of a probe (trace).
// 0 when sent; -1 when it could not be sent (nothing is called back).
int snmp_glue_get(netsnmp_session* session, const char* const* names, int count,
                  SnmpProbeCallback callback, int argument, void* probe, bool first);

// Event-loop rows: the library's descriptors and its next deadline (running
// its time-out processing while a deadline has already passed), its time-out
// processing, and reading the descriptors that poll found readable.
void snmp_glue_select_info(std::vector<pollfd>& fds, long* timeout_ms, bool* blocking);
void snmp_glue_timeout();
void snmp_glue_read(const std::vector<pollfd>& fds);

// The text of a variable's value (octet strings as their bytes), cut to 256.
std::string snmp_value_text(const netsnmp_variable_list* v);
