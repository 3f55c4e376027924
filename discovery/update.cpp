// Update mode: reads a printer database file and asks the Corvane server to
// add every printer in it to its printer list.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "client/qvapi.h"
#include "client/server_wait.h"
#include "discovery/dbfile.h"
#include "discovery/lanscout.h"
#include "discovery/printer_table.h"
#include "discovery/search_list.h"
#include "discovery/trace.h"
#include "discovery/type_table.h"
#include "runtime/caller_file.h"
#include "runtime/nls.h"
#include "runtime/server_host_file.h"
#include "runtime/system_files.h"

namespace {

constexpr size_t kMaxLine = 1024;
int outstanding = 0;

// One line of the file: a printer goes into the table; a faulty line is
// reported on standard error and skipped, as are comments and blank lines.
void read_line(const std::string& line, int number)
{
    if (line.empty() || line[0] == '#' || line.find_first_not_of(" \t\n") == std::string::npos)
        return;
    std::string f[4];
    int n = 0;
    split_database_line(line.c_str(), f, 4, &n);
    if (n < 2) {
        NLSFPrint(stderr, msg::NPSMissing_Port, number);
        return;
    }
    if (f[1].size() != 1) {
        NLSFPrint(stderr, msg::NPSInvalid_Port, number);
        return;
    }
    if (n < 3) {
        NLSFPrint(stderr, msg::NPSMissing_Communityname, number);
        return;
    }
    if (n < 4) {
        NLSFPrint(stderr, msg::NPSMissing_Setcommunityname, number);
        return;
    }
    Ipv4 a;
    if (parse_dotted(f[0].c_str(), &a) != 0)
        return;
    std::string host = host_name_of(f[0].c_str());
    std::string read = community_text(f[2]), write = community_text(f[3]);
    add_printer(f[0].c_str(), f[1][0] - '0', read.c_str(), write.c_str(), PS_UNKNOWN,
                host.c_str(), host.c_str());
}

// Reads the file into the printer table; -1 when it cannot be opened.
int read_database(const char* file)
{
    // Opened with the rights of the user who named it: a regular file only.
    UniqueFd opened;
    SystemFile r = OpenCallerFile(file, O_RDONLY, 0, opened);
    FILE* f = r == SYSTEM_FILE_OK ? fdopen(opened.get(), "r") : nullptr;
    if (f == nullptr) {
        if (r == SYSTEM_FILE_REFUSED)
            ShowPathRefused(MESSAGE_ERROR, "Refused");
        else
            NLSFPrint(stderr, msg::NPSCould_Not_Open, file);
        return -1;
    }
    int fd = opened.release();
    flock(fd, LOCK_SH);   // a discovery run replaces the file under this lock
    reserve_printer_table(100);
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    int number = 0;
    while ((len = getline(&buf, &cap, f)) >= 0) {
        ++number;
        std::string line(buf, static_cast<size_t>(len));
        if (line.size() > kMaxLine)
            line.resize(kMaxLine);   // only the first 1024 characters count
        read_line(line, number);
    }
    std::free(buf);
    std::fclose(f);
    return 0;
}

// The server named in the server host file (server stays empty without
// the file); false, with what is wrong said, when the file is there but
// names no server, cannot be read or is refused by the rule for system files.
bool server_from_file(std::string& server)
{
    ServerHostFile how = ReadServerHostFile(server);
    switch (how) {
    case ServerHostFile::Found:
    case ServerHostFile::NoFile:
        return true;
    case ServerHostFile::Refused:
        ShowPathRefused(MESSAGE_ERROR, "Refused");
        return false;
    case ServerHostFile::NoServer:
    case ServerHostFile::Failed:
        std::fputs(ServerHostFileFault(how).c_str(), stderr);
        return false;
    }
    return false;
}

void add_reply(void* reply, intptr_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= printer_table.count)
        return;
    PrinterRecord* r = printer_table.records[index];
    if (r->state == PT_STATE_ANSWERED)
        return;   // a second reply for the same printer
    r->state = PT_STATE_ANSWERED;
    --outstanding;
    const char* name = r->model != nullptr ? r->model : r->address_text;
    auto* ri = static_cast<ReturnInfo*>(reply);
    if (ri == nullptr || ri->type == QV_ERROR) {
        unsigned code = ri != nullptr ? ri->error.code : 0;
        if (code == 0)
            NLSPrint(msg::NPSTransmit_Timeout, name);
        else if (code == 7)
            NLSPrint(msg::NPSPrinter_Exists, name);
        else if (code == 14)
            NLSPrint(msg::NPSUnknown_Adapter, name);
        else
            NLSPrint(msg::NPSGeneric_QVP_Error, name, OutsideText(ri->error.text).terminal());
    } else {
        NLSPrint(msg::NPSPrinter_Added_to_Server, name);
    }
    std::fflush(stdout);
}

// The printers whose reply never came: their time-out message.
void report_unanswered()
{
    for (size_t i = 0; i < printer_table.count; ++i) {
        PrinterRecord* r = printer_table.records[i];
        if (r->state != PT_STATE_NEW)
            continue;
        r->state = PT_STATE_ANSWERED;
        NLSPrint(msg::NPSTransmit_Timeout, r->model != nullptr ? r->model : r->address_text);
    }
    std::fflush(stdout);
}

}  // namespace

int run_update(const char* file, const char* server_arg)
{
    if (read_database(file) != 0)
        return -1;
    std::string server = server_arg != nullptr ? server_arg : "";
    if (server_arg == nullptr && !server_from_file(server))
        return -1;
    if (server.empty()) {
        NLSFPrint(stderr, msg::NPSNo_Specified_Server);
        return -1;
    }
    Ipv4 a;
    if (host_address(server.c_str(), &a) != 0)
        return -1;
    char dotted[16];
    format_dotted(a, dotted);

    OutsideRef version = nullptr;
    if (!qv_register_client(dotted, 0, &version)) {
        NLSPrint(msg::NPSCould_Not_Connect_to_Server);
        std::fflush(stdout);
        return -1;
    }
    std::string v = version.bytes() != nullptr ? version.bytes() : "";
    size_t nl = v.find('\n');
    if (nl != std::string::npos)
        v.resize(nl);
    NLSPrint(msg::NPSConnected, OutsideText(server).terminal(), OutsideText(v).terminal());
    NLSPrint(msg::NPSAdding_Printers, static_cast<int>(printer_table.count));
    std::fflush(stdout);

    outstanding = 0;
    for (size_t i = 0; i < printer_table.count; ++i) {
        PrinterRecord* r = printer_table.records[i];
        r->state = PT_STATE_NEW;
        AdapterAddress address{};
        address.kind = QV_ADDR_PORT_CHAR;
        std::memcpy(address.ip, &r->key.address, 4);
        address.port_char = static_cast<char>(r->key.port);
        if (qv_add_printer(&address, r->model, r->read_community, r->write_community, add_reply,
                           static_cast<intptr_t>(i)) < 0) {
            r->state = PT_STATE_ANSWERED;   // no reply will come: nothing was sent
            continue;
        }
        ++outstanding;
        qv_process_events(-1, 0, 0);
    }
    // The library times every request out itself; should a reply still be
    // missing past that, its printer is reported as timed out.
    bool answered = pumpUntil([] { return outstanding <= 0; }, kReplyWaitSeconds);
    if (!answered)
        report_unanswered();
    qv_unregister_client();
    return answered ? 0 : -1;
}
