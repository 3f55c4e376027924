// Recording ShowMessage and file helpers of the data-model tests.
#include "tests/unit/model/support.h"

#include <stdlib.h>

#include <fstream>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/qv_internal.h"
#include "model/nodes.h"
#include "runtime/display.h"

// The library's test entry: opens its socket towards server.
int qv_open_socket(const char* server);

#include "runtime/nls.h"
#include "tests/lib/every_front_end.h"

// A function-local static, so any test or sink can reach the vector even during static
// initialisation. Entries stay until clearShownMessages, and are shared by every test in the
// binary.
std::vector<ShownMessage>& shownMessages()
{
    static std::vector<ShownMessage> messages;
    return messages;
}

void clearShownMessages()
{
    shownMessages().clear();
}

// A null text or tag is stored as an empty string so comparisons never touch null. The extra
// argument is not recorded.
void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    shownMessages().push_back({text ? text : "", kind, tag ? tag : ""});
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

// mkdtemp rewrites the XXXXXX in the string's own buffer. An unset or empty TMPDIR falls back to
// /tmp. On failure the result is an empty string, which removeTree skips.
std::string makeTempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/model_test.XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

void writeFile(const std::string& path, const std::string& data)
{
    // Truncates, so the file holds exactly data afterwards, byte for byte.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

#include <filesystem>

void removeTree(const std::string& path)
{
    // remove_all reports through this error_code instead of throwing, so a tree that is already
    // gone is not an error.
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

std::vector<std::string>& printerEvents()
{
    static std::vector<std::string> events;
    return events;
}

std::vector<std::string>& shownNodes()
{
    static std::vector<std::string> nodes;
    return nodes;
}

// Null until a test sets it. record_node calls it only after the name is recorded.
void (*showNodeHook)(NodePtr* node) = nullptr;

namespace {

void record_printer_event(NodePtr* printer, PrinterWindowEvent event)
{
    // For example, a printer named "lp" with event 3 is recorded as "lp:3". No printer, or a
    // printer without a name, gives just "3".
    std::string name = printer && printer->name ? std::string(printer->name) + ":" : "";
    printerEvents().push_back(name + std::to_string(static_cast<int>(event)));
}

void record_node(NodePtr* node)
{
    // A null node or a node without a name is recorded as "(null)".
    shownNodes().push_back(node && node->name ? node->name : "(null)");
    if (showNodeHook != nullptr)
        showNodeHook(node);
}

// The printer events and shown nodes reach the records in every mode.
const FrontEndOps recorder = [] {
    // Value-initialised, so every operation but these two stays null.
    FrontEndOps ops = {};
    ops.printer_window_event = record_printer_event;
    ops.show_node = record_node;
    return ops;
}();
// Runs during static initialisation, so the recorder is in place before any test body.
const bool recorderSet = (SetEveryFrontEnd(&recorder), true);

}  // namespace

RequestCapture::RequestCapture()
{
    // Binding to port 0 on loopback lets the system pick a free port, which getsockname then reads
    // back. The library's socket is closed and reopened towards that port, so its requests land on
    // fd_.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd_, (sockaddr*)&a, &n);
    qv_close();
    qv_set_server_port(ntohs(a.sin_port));
    qv_open_socket("127.0.0.1");
}

RequestCapture::~RequestCapture()
{
    // Puts the library back on its usual server port for the tests that follow.
    qv_close();
    qv_set_server_port(QV_SERVER_PORT);
    close(fd_);
}

std::vector<std::string> RequestCapture::requests()
{
    std::vector<std::string> out;
    std::set<std::pair<int, int>> seen;  // (cli, seq) of fragments taken
    pollfd p{fd_, POLLIN, 0};
    // Reads until no datagram arrives for 20 ms. Anything shorter than 17 bytes is skipped, since
    // bytes up to index 16 are read. The fields are big-endian pairs, and a repeated (cli, seq) is
    // taken once.
    while (poll(&p, 1, 20) > 0) {
        unsigned char b[9000];
        ssize_t n = recv(fd_, b, sizeof b, 0);
        if (n < 17)
            continue;
        int flags = b[3] << 8 | b[4];
        int seq = b[5] << 8 | b[6];
        int cli = b[7] << 8 | b[8];
        if ((flags & 0xC3) != 0 || !seen.insert({cli, seq}).second)
            continue;  // control datagrams and resends
        out.push_back(std::to_string(b[15]) + "/" + std::to_string(b[16]));
    }
    return out;
}
