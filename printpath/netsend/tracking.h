// Job tracking with the Corvane server: registration, the check that the
// server knows the printer (adding it when not), the job's registration
// and the unregistration at the end.
#pragma once

#include <cstdint>
#include <string>

struct TrackedPrinter {
    uint8_t ip[4];       // network order
    int port;            // print-server port
    std::string host;    // as given
};

// Registers with the server at the dotted address; true when it answered
// within a few seconds.
bool tracking_register(const std::string& server);
bool tracking_registered();
// Makes sure the server knows the printer, adding it when not; ends the
// program on an error reply. False when the server stopped answering: the
// job then goes on untracked.
bool tracking_check_printer(const TrackedPrinter& printer);
// Registers the job (not for a server that stopped answering); does not
// wait for the reply.
void tracking_register_job(const TrackedPrinter& printer, unsigned job_id, const std::string& user,
                           const std::string& job, const std::string& printer_name);
// Unregisters, waiting for the server's answer as long as at the start.
void tracking_unregister();
