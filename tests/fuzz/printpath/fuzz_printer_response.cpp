// Fuzz target of the reading of what a printer sends back on the data
// connection (netpty's answers from the printer): the input is the
// printer's bytes in pieces (a length byte, 0 to 255, then that many bytes),
// each piece one read. The reader hands them unchanged to the device's
// side, and what the job log and the end report (to the console, a
// terminal) get of them is visible text only.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "printpath/common/notice.h"
#include "printpath/common/delivery.h"

using namespace printpath;

namespace {

std::string logPath;
int consoleMaster = -1;

// Printable ASCII, and the line ends, bell and carriage returns a terminal
// write adds.
bool allVisible(const std::string& text)
{
    for (unsigned char c : text)
        if ((c < 0x20 || c >= 0x7f) && c != '\n' && c != '\r' && c != '\a')
            return false;
    return true;
}

// What can be read from fd without waiting.
std::string drain(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

std::string readFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_setup();
    char pattern[] = "/tmp/printer_response_fuzz.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        abort();
    logPath = std::string(dir) + "/log";
    // The console is a terminal of the target's own; its slave side stays
    // open so that what is written there can be read.
    consoleMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (consoleMaster < 0 || grantpt(consoleMaster) != 0 || unlockpt(consoleMaster) != 0)
        abort();
    const char* slave = ptsname(consoleMaster);
    if (slave == nullptr || open(slave, O_RDWR | O_NOCTTY) < 0)
        abort();
    NoticeConfig& c = notice_config();
    c.write_mask = ROUTE_RESPONSE_USER;  // the end report to the console (no user)
    c.log_path = logPath;
    c.console_path = slave;
    c.utmp_path = std::string(dir) + "/utmp";
    c.sendmail_path = std::string(dir) + "/no-sendmail";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    unlink(logPath.c_str());
    open_log();
    // Records keep the pieces apart: each read takes at most one.
    FuzzSockets printer(SOCK_SEQPACKET);
    FuzzSockets device(SOCK_STREAM);
    std::string sent;
    for (size_t at = 0; at < size;) {
        size_t n = data[at++];
        if (n > size - at)
            n = size - at;
        // An empty record would read as the printer's end.
        if (n > 0 && send(printer.fd[1], data + at, n, MSG_DONTWAIT) == static_cast<ssize_t>(n))
            sent.append(reinterpret_cast<const char*>(data + at), n);
        at += n;
    }
    shutdown(printer.fd[1], SHUT_WR);
    while (read_printer_side(printer.fd[0], device.fd[0]).side == printpath::PeerSide::Answered) {
    }
    end_report();
    if (drain(device.fd[1]) != sent || !allVisible(drain(consoleMaster)) ||
        !allVisible(readFile(logPath)))
        abort();
    return 0;
}
