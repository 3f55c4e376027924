// Settings of one run of the discovery program, set by its options and read
// by its parts.
#pragma once

#include <string>

struct LanscoutSettings {
    int mode = 0;               // 0 none, 1 discovery, 2 update
    bool machine_mode = false;  // "-x"
    bool keep_flagged = false;  // "-i", "-x"
    bool no_reverse = false;    // "-I"
    std::string read_community;
    std::string write_community;
    long timeout_us = 0;
    int retries = 0;
    int ceiling = 0;
    std::string server;         // "-S"/"-s"; empty: none
    std::string trace_file = "-";
};

extern LanscoutSettings g_lanscout;

// The host name of a dotted address in the form of the file's fields
// (OutsideText::fileField), or the address itself with "-I" or when the
// reverse lookup fails.
std::string host_name_of(const char* address);

// Update mode: adds the printers of the database file to the server's list.
// 0, or -1.
int run_update(const char* file, const char* server);
