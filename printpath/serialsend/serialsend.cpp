// serialsend: copies a print job to a serial printer: sets up the line
// (speed, data bits, parity, flow control) and writes the job under an
// exclusive lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "printpath/common/backend.h"
#include "printpath/common/program.h"
#include "runtime/nls.h"

using namespace printpath;

namespace {

// Program name for every message; main sets it before any option is read, so usage_exit can always
// print it.
const char* prog;

// Prints the usage text and exits: status -1 after a rejected value, 1 for an unknown option.
[[noreturn]] void usage_exit(int status)
{
    NLSFPrint(stderr, msg::CATScatserialusage, prog);
    std::exit(status);
}

// Linear lookup of the rate in the table, e.g. 9600 gives B9600; a rate not listed, such as 57600,
// gives (speed_t)-1, which main rejects.
speed_t baud_code(int baud)
{
    static const struct { int baud; speed_t code; } table[] = {
        {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
        {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
        {19200, B19200}, {38400, B38400}};
    for (const auto& e : table)
        if (e.baud == baud)
            return e.code;
    return (speed_t)-1;
}

}  // namespace

int main(int argc, char** argv)
{
    prog = argv[0];
    NLSOpenCatalog(1);
    std::string device, parity, protocol, file;
    const char* baud = nullptr;
    int bits = 0;
    int opt;
    while ((opt = getopt(argc, argv, "d:b:p:c:s:f:")) != -1) {
        switch (opt) {
        case 'd':
            // The device path is cut to its first 254 characters.
            device = std::string(optarg).substr(0, 254);
            break;
        case 'b':
            baud = optarg;
            break;
        case 'c':
            // atoi gives 0 for text that is not a number, so it fails the 7-or-8 test like any
            // other value.
            bits = std::atoi(optarg);
            if (bits != 7 && bits != 8) {
                NLSFPrint(stderr, msg::CATSincorrectdatabits, prog);
                usage_exit(-1);
            }
            break;
        case 'p':
            parity = optarg;
            if (parity != "none" && parity != "even" && parity != "odd" && parity != "ignore") {
                NLSFPrint(stderr, msg::CATSincorrectparity, prog);
                usage_exit(-1);
            }
            break;
        case 's':
            protocol = optarg;
            break;
        case 'f':
            if (!backend_file_exists(prog, optarg))
                usage_exit(-1);
            file = optarg;
            break;
        default:
            usage_exit(1);
        }
    }
    // Checked in this order, and only the first missing option is reported before the program
    // exits.
    struct { bool missing; int message; } checks[] = {
        {device.empty(), msg::CATSmissingargument}, {parity.empty(), msg::CATSmissingparity},
        {protocol.empty(), msg::CATSmissingserial},  {baud == nullptr, msg::CATSmissingbaud},
        {bits == 0, msg::CATSmissingdatabits}};
    for (const auto& c : checks) {
        if (c.missing) {
            NLSFPrint(stderr, c.message, prog);
            usage_exit(-1);
        }
    }

    BackendDevice d;
    d.program = prog;
    d.path = device.c_str();
    d.serial = true;
    if (backend_open(d, file) != 0)
        return -1;
    check_signals();
    // Line settings apply only to a terminal device, so any other file ends the job before
    // anything is written.
    if (!isatty(d.fd)) {
        NLSFPrint(stderr, msg::CATSnottty, prog, d.path);
        return -1;
    }

    struct termios t = {};
    // A failed read is only reported; the settings are then built on the zeroed structure.
    if (tcgetattr(d.fd, &t) != 0)
        NLSFPrint(stderr, msg::CATStcgetattrerror, prog);
    if (apply_line_settings(&t, bits, parity.c_str(), protocol.c_str()) != 0)
        NLSFPrint(stderr, msg::CATSunknownparity, prog);
    // A rate that is not a number becomes 0, which is not in the table and is rejected as an
    // invalid baud.
    int rate = std::atoi(baud);
    speed_t code = baud_code(rate);
    if (code == (speed_t)-1) {
        NLSFPrint(stderr, msg::CATSinvalidbaud, prog, rate);
        return -1;
    }
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    // TCSANOW applies the settings at once; a failure is only reported, and the job is still
    // written.
    if (tcsetattr(d.fd, TCSANOW, &t) != 0)
        NLSFPrint(stderr, msg::CATStcsetattrerror, prog);

    return backend_run(d, 8192);
}
