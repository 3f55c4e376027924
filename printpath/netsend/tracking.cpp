// Job tracking through the Corvane server client library: registration,
// the printer-entry check (adding an unknown printer), the job's
// registration (command 7/1) and the unregistration.
//
// Register-job request data:
//   AdapterAddress (kind 1: 6 bytes)  job id (2, big-endian)
//   user, job name, printer name as wire strings (length byte, bytes, NUL)
#include "printpath/netsend/tracking.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "client/codec.h"
#include "client/qvapi.h"
#include "client/server_wait.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "printpath/common/settings.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/settings.h"

using namespace printpath;

namespace {

// The server's code for an Add printer of a printer it lists already.
constexpr uint16_t kAlreadyListed = 7;

bool registered = false;
bool reply_received = false;
bool printer_to_add = false;
bool failed = false;
// The server stopped answering: what it answers later is not waited for.
bool silent = false;

AdapterAddress address_of(const TrackedPrinter& p)
{
    AdapterAddress a = {};
    a.kind = QV_ADDR_PORT_CHAR;
    std::memcpy(a.ip, p.ip, 4);
    a.port_char = (char)('0' + p.port);
    return a;
}

// The server's error text, as it came.
OutsideText error_text(const ReturnInfo* r)
{
    return OutsideText(r->error.text);
}

// The library's own failure report: the server did not answer in time, or
// nothing listens on its port.
bool no_answer(const ReturnInfo* r)
{
    return r == nullptr || (r->type == QV_ERROR && r->error.code == QV_ERR_LIBRARY);
}

void entry_reply(void* reply, intptr_t)
{
    const ReturnInfo* r = (const ReturnInfo*)reply;
    if (silent)
        return;
    reply_received = true;
    if (no_answer(r)) {
        silent = true;
        return;
    }
    if (r->type == QV_ERROR) {
        OutsideText text = error_text(r);
        if (text.bytes() == "Printer not found") {
            notify_lines({NLSString(msg::CATSattemptaddprinter),
                          NLSString(msg::CATSerrorfromserver), text, "\n",
                          NLSString(msg::CATSserverattemptadd)});
            printer_to_add = true;
        } else {
            notify_lines({NLSString(msg::CATSprinterror), NLSString(msg::CATSerrorfromserver),
                          text});
            failed = true;
        }
    } else if (r->type == QV_PRINTER_ENTRY && r->printer_entry.general == nullptr) {
        notify_lines({NLSString(msg::CATSprinterror), NLSString(msg::CATSprinternonpap)});
        failed = true;
    }
}

void add_reply(void* reply, intptr_t)
{
    const ReturnInfo* r = (const ReturnInfo*)reply;
    if (silent)
        return;
    reply_received = true;
    if (no_answer(r)) {
        silent = true;
        return;
    }
    // Another job to the same printer added it first: it is there.
    if (r->type == QV_ERROR && r->error.code == kAlreadyListed) {
        trace("Printer already listed: %s\n", error_text(r).logLine().c_str());
        return;
    }
    if (r->type == QV_ERROR) {
        notify_lines({NLSString(msg::CATSfailaddprinter), NLSString(msg::CATSerrorfromserver),
                      error_text(r), "\n", NLSString(msg::CATSservernotadd)});
        failed = true;
    }
}

void job_reply(void*, intptr_t) {}

// Pumps the client's events until the reply callback ran, for as long as
// a live server takes to answer (seconds of real time, as for the
// registration); a failure it reported ends the program. False when the
// server did not answer: the job goes on untracked.
bool wait_reply()
{
    bool answered = pumpUntil(
        [] {
            check_signals();
            return reply_received;
        },
        ServerClock::now() + std::chrono::seconds(kServerAnswerWait));
    if (!answered || silent) {
        silent = true;
        registered = false;
        trace("Corvane server: no answer\n");
        return false;
    }
    if (failed) {
        end_report();
        program_exit(-1);
    }
    return true;
}

}  // namespace

bool tracking_register(const std::string& server)
{
    OutsideRef version = nullptr;
    registered = qv_register_client_within(server.c_str(), 0, &version, kServerAnswerWait) != 0;
    trace("Corvane server %s: %s\n", OutsideText(server).logLine().c_str(),
          registered ? OutsideText(version).logLine().c_str() : "no answer");
    return registered;
}

bool tracking_registered()
{
    return registered;
}

bool tracking_check_printer(const TrackedPrinter& printer)
{
    AdapterAddress a = address_of(printer);
    reply_received = false;
    if (qv_get_printer_entry(&a, entry_reply, 1) < 0)
        return true;
    if (!wait_reply())
        return false;
    if (!printer_to_add)
        return true;
    reply_received = false;
    // The suite's one built-in community serves as read and write community.
    const char* community = runtime_defaults::kDefaultCommunity;
    if (qv_add_printer(&a, printer.host.c_str(), community, community, add_reply, 1) < 0)
        return true;
    return wait_reply();
}

void tracking_register_job(const TrackedPrinter& printer, unsigned job_id, const std::string& user,
                           const std::string& job, const std::string& printer_name)
{
    if (silent)
        return;
    AdapterAddress a = address_of(printer);
    std::vector<unsigned char> data(8 + 3 * (QV_MAX_WIRE_STRING + 2));
    int n = qv_put_adapter(data.data(), &a);
    if (n < 0)
        return;
    size_t len = (size_t)n;
    len += (size_t)put_u16(data.data() + len, job_id);
    for (const std::string* s : {&user, &job, &printer_name}) {
        std::string v = s->substr(0, QV_MAX_WIRE_STRING);
        len += (size_t)put_string(data.data() + len, v.c_str());
    }
    trace("Register job %u\n", job_id);
    qv_send_packet(QV_JOB_CMD, QV_REGISTER_JOB, 0, data.data(), (uint32_t)len, job_reply, 1);
}

void tracking_unregister()
{
    // A server that went silent would hold the job's end for its time-out;
    // one that stops answering now holds it no longer than at the start.
    if (silent)
        return;
    bool was_registered = qv_registration_state() > 0;
    qv_unregister_client_within(kServerAnswerWait);
    if (was_registered)
        trace("Corvane server: %s\n",
              qv_registration_state() == 0 ? "unregistered" : "unregistration not confirmed");
}
