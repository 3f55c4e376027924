// lanscout: finds printers and print servers on the network (discovery mode)
// and adds the printers of a printer database file to the Corvane server's
// list (update mode). Command line, start-up order, outputs and statuses.
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <unistd.h>

#include "discovery/dbfile.h"
#include "discovery/identify.h"
#include "discovery/lanscout.h"
#include "discovery/mib_file.h"
#include "discovery/npa_client.h"
#include "discovery/printer_table.h"
#include "discovery/probe_loop.h"
#include "discovery/search_list.h"
#include "discovery/settings.h"
#include "discovery/snmp_glue.h"
#include "discovery/trace.h"
#include "discovery/type_table.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/privilege.h"
#include "runtime/system_files.h"
#include "runtime/trace_file.h"

// Filled by main from the environment and the options before either mode runs; the recording step
// and host_name_of read it while probes run.
LanscoutSettings g_lanscout;

namespace {

// Holds the discovery output file from run_discovery's open until its commit or abandon;
// record_port writes progress into it in between.
DatabaseWriter database;

// Prints the usage message and ends the process with status -1 (255 to the shell).
[[noreturn]] void usage_error()
{
    NLSPrint(msg::NPSUsage);
    std::exit(-1);
}

// Notes the mode an option belongs to; an option of the other mode after
// one of this mode is a usage error.
void set_mode(int mode)
{
    // Mode 1 is discovery and mode 2 is update. For example, "-h host -a" sets 1 and then asks for
    // 2, which ends the run. Repeating options of the same mode is allowed.
    if (g_lanscout.mode != 0 && g_lanscout.mode != mode)
        usage_error();
    g_lanscout.mode = mode;
}

// Blanks the text in the argument vector, so that it does not show in the
// process list.
void hide_argument(char* text)
{
    // Overwrites the text in place with 'x' characters of the same length, so the argument keeps
    // its size.
    std::memset(text, 'x', std::strlen(text));
}

void take_communities(char* arg)
{
    // Text before the first comma is the read community and the rest is the write community, so
    // "pub,priv" gives "pub" and "priv". Without a comma the write community keeps its environment
    // or default value.
    char* comma = std::strchr(arg, ',');
    if (comma == nullptr) {
        g_lanscout.read_community = arg;
        return;
    }
    g_lanscout.read_community.assign(arg, static_cast<size_t>(comma - arg));
    g_lanscout.write_community = comma + 1;
    // The settings copy is taken on the line above, so blanking here does not change the stored
    // community; only the write part is hidden, and the read part stays visible.
    hide_argument(comma + 1);
}

void take_timeout(const char* arg)
{
    // atoi gives 0 for text that is not a number. Seconds become microseconds in 64 bits before
    // the cap, so "-t 3,2" gives 3000000 microseconds and 2 retries.
    long long s = std::atoi(arg);
    long long us = s * 1000000LL;
    if (us > 2000000000LL)
        us = 2000000000LL;
    g_lanscout.timeout_us = static_cast<long>(us);
    // Retries change only when a comma follows; otherwise the default stays.
    const char* comma = std::strchr(arg, ',');
    if (comma != nullptr)
        g_lanscout.retries = std::atoi(comma + 1);
}

void add_host(const char* arg)
{
    Ipv4 a;
    // A name that cannot be resolved, or an entry the search list rejects as conflicting, ends the
    // run with status -1; the argument goes through OutsideText before it is printed.
    if (host_address(arg, &a) != 0) {
        NLSPrint(msg::NPSInvalid_Host_or_IP, OutsideText(arg).terminal());
        std::exit(-1);
    }
    if (search_add_host(a) != 0) {
        NLSPrint(msg::NPSHost_Conflicts, OutsideText(arg).terminal());
        std::exit(-1);
    }
}

void add_network(const char* arg)
{
    Ipv4 a;
    // Networks take only the dotted form, not host names.
    if (parse_dotted(arg, &a) != 0) {
        NLSPrint(msg::NPSInvalid_IP, OutsideText(arg).terminal());
        std::exit(-1);
    }
    if (search_add_network(a) != 0) {
        NLSPrint(msg::NPSNetwork_Conflicts, OutsideText(arg).terminal());
        std::exit(-1);
    }
}

void add_range(const char* arg)
{
    Ipv4 first, last;
    if (parse_range(arg, &first, &last) != 0) {
        NLSPrint(msg::NPSInvalid_IP_in_Range, OutsideText(arg).terminal());
        std::exit(-1);
    }
    if (first > last) {
        NLSPrint(msg::NPSInvalid_Range, OutsideText(arg).terminal());
        std::exit(-1);
    }
    if (search_add_range(first, last) != 0) {
        NLSPrint(msg::NPSRange_Conflicts, OutsideText(arg).terminal());
        std::exit(-1);
    }
}

// The write community as standard output shows it.
const char* shown_write_community()
{
    // Standard output always shows this fixed mask in place of the write community, while the
    // database line gets the real one.
    return "********";
}

// The recording step of a probe: progress line into the new file, the line
// on standard output, and the printer table.
void record_port(const char* address, int port, int type, const char* model_raw)
{
    // The model as the print server reports it, in the form of the file's
    // fields (and of the terminal: the two are one form).
    std::string model = OutsideText(model_raw).fileField();
    // This may do one reverse lookup per recorded port, unless "-I" was given.
    std::string host = host_name_of(address);
    const char* read = g_lanscout.read_community.c_str();
    const char* write = g_lanscout.write_community.c_str();
    // Null when no file is open; the record then goes only to standard output and the table.
    FILE* f = database.stream();
    if (f != nullptr) {
        // In machine mode each port adds a single '0' character as progress, and the file text is
        // passed to commit at the end. Otherwise '0' + port makes port 1 the character '1'.
        if (g_lanscout.machine_mode)
            std::fputc('0', f);
        else
            std::fputs(database_line(address, char('0' + port), read, write,
                                     print_server_type_name(type), host.c_str(), model.c_str())
                           .c_str(),
                       f);
        // Flushed per port, so the progress stays in the file even if the run stops later.
        std::fflush(f);
    }
    if (!g_lanscout.machine_mode) {
        std::string type_text = record_type_text(print_server_type_name(type), model.c_str());
        std::printf("%-16s %d %-10s %-10s %-20s %-35s %s\n", address, port,
                    community_field(read).c_str(), shown_write_community(), type_text.c_str(),
                    host.c_str(), model.c_str());
        std::fflush(stdout);
    }
    // The table collects every port; run_discovery turns it into the file text after the probe
    // loop.
    add_printer(address, port, read, write, type, host.c_str(), model.c_str());
}

int run_discovery(const char* file)
{
    // The file is opened before the MIB is loaded, so even a missing MIB has a file to deal with
    // below.
    if (database.open(file) != 0) {
        NLSPrint(msg::NPSCould_not_Open_for_Writing, file);
        return -1;
    }
    bool refused = false;
    MibNode* root = load_compiled_mib(lanscout_defaults::kCompiledMib, &refused);
    if (root == nullptr) {
        // refused tells a rejected path apart from a missing file.
        if (refused)
            ShowPathRefused(MESSAGE_ERROR, "Refused");
        else
            std::fprintf(stderr, "Couldn't find %s file\n", lanscout_defaults::kCompiledMib);
        // A file that was not there before is left created and empty; an
        // existing one keeps its content.
        if (!database.existed())
            database.commit("", false);
        database.abandon();
        // Status 2 marks only a missing or refused MIB; the other failures return -1.
        return 2;
    }
    SnmpSettings snmp{g_lanscout.read_community.c_str(), g_lanscout.timeout_us,
                      g_lanscout.retries};
    // SNMP and NPA must be started and the hooks set before probe_all starts probes; both are
    // stopped whatever probe_all returns.
    snmp_glue_start(root, snmp);
    npa_init();
    set_record_hook(record_port);
    set_keep_flagged_ports(g_lanscout.keep_flagged);
    int rc = probe_all(g_lanscout.ceiling);
    snmp_glue_stop();
    npa_shutdown();
    if (rc != 0) {
        database.abandon();
        return -1;
    }
    // Set only for a file that is not in machine mode and holds at least one printer.
    bool secret = !g_lanscout.machine_mode && printer_table.count > 0;
    if (database.commit(database_text(printer_table, g_lanscout.machine_mode), secret) != 0) {
        NLSPrint(msg::NPSCould_not_Open_for_Writing, file);
        return -1;
    }
    return 0;
}

}  // namespace

std::string host_name_of(const char* address)
{
    // NI_NAMEREQD makes getnameinfo fail instead of giving the numeric form, so an address without
    // a name falls back to the text it was given. Text that does not parse is returned unchanged
    // too.
    if (g_lanscout.no_reverse)
        return address;
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    if (inet_pton(AF_INET, address, &sin.sin_addr) != 1)
        return address;
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sin), sizeof sin, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return address;
    // The looked-up name comes from the network and is put into file-field form, the same as the
    // model text.
    return OutsideText(host).fileField();
}

int main(int argc, char** argv)
{
    NLSOpenCatalog(0);
    // Environment variables override the built-in communities, and "-c" later overrides both.
    const char* env_read = std::getenv(lanscout_defaults::kReadCommunityEnv);
    g_lanscout.read_community = env_read != nullptr ? env_read : lanscout_defaults::kReadCommunity;
    const char* env_write = std::getenv(lanscout_defaults::kWriteCommunityEnv);
    g_lanscout.write_community =
        env_write != nullptr ? env_write : lanscout_defaults::kWriteCommunity;
    g_lanscout.timeout_us = lanscout_defaults::kSnmpTimeoutUs;
    g_lanscout.retries = lanscout_defaults::kSnmpRetries;
    g_lanscout.ceiling = lanscout_defaults::kProbeCeiling;
    g_lanscout.trace_file = "-";

    int c;
    // -d, -f, -I and -o belong to no mode and go with either one. -a, -s and -S select update, and
    // every other option selects discovery.
    while ((c = getopt(argc, argv, "ac:d:f:o:n:h:r:iIs:S:t:x")) != -1) {
        switch (c) {
        case 'a': set_mode(2); break;
        case 'c': set_mode(1); take_communities(optarg); break;
        case 'd': DebugLevel = std::atoi(optarg); break;
        case 'f': g_lanscout.trace_file = optarg; break;
        case 'h': set_mode(1); add_host(optarg); break;
        case 'i': set_mode(1); g_lanscout.keep_flagged = true; break;
        case 'I': g_lanscout.no_reverse = true; break;
        case 'n': set_mode(1); add_network(optarg); break;
        case 'o': {
            // Values of 10 or less leave the default ceiling, and so does text that is not a
            // number, since atoi gives 0.
            int n = std::atoi(optarg);
            if (n > 10)
                g_lanscout.ceiling = n;
            break;
        }
        case 'r': set_mode(1); add_range(optarg); break;
        case 's':
        case 'S': set_mode(2); g_lanscout.server = optarg; break;
        case 't': set_mode(1); take_timeout(optarg); break;
        case 'x':
            set_mode(1);
            g_lanscout.machine_mode = true;
            g_lanscout.keep_flagged = true;
            break;
        default: usage_error();
        }
    }
    // Exactly one file argument must remain and some mode option must have been given, so "-d 1
    // file" alone is a usage error.
    if (argc - optind != 1 || g_lanscout.mode == 0)
        usage_error();
    const char* file = argv[optind];
    // The trace file is opened only for a nonzero debug level; a refused path is reported and the
    // run goes on.
    if (DebugLevel != 0 && OpenTraceFile(g_lanscout.trace_file.c_str()) == SYSTEM_FILE_REFUSED)
        ShowPathRefused(MESSAGE_ERROR, "Trace");
    database_remove_on_signals();

    int rc;
    // The privilege check covers only update mode; discovery needs none.
    if (g_lanscout.mode == 2 && !UserPrivilegedFor("lanscout")) {
        // Adding printers to the server is privileged, as in the main program.
        NLSShow(msg::GENNotPrivileged, MESSAGE_ERROR, "NP", nullptr, "lanscout");
        rc = -1;
    } else if (g_lanscout.mode == 2) {
        rc = run_update(file, g_lanscout.server.empty() ? nullptr : g_lanscout.server.c_str());
    } else {
        rc = run_discovery(file);
    }
    // Every mode's result passes through here, so the trace is closed and standard output flushed
    // before the status is returned.
    CloseTraceFile();
    std::fflush(stdout);
    return rc;
}
