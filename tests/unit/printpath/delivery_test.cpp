// The delivery loop's verdict on a connection's end: the table of close and
// reset orders and gaps, what counts as unacknowledged data, and over
// loopback TCP a print server that closes then resets, one that answers at
// the job's end, one that reads slowly but steadily, one that pauses far
// longer than any wait and reads on, and one that pauses and resets.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "printpath/common/connect.h"
#include "printpath/common/delivery.h"
#include "printpath/common/notice.h"
#include "runtime/nls.h"
#include "tests/unit/test_clock.h"

using namespace printpath;

namespace {

struct VerdictRow {
    const char* name;
    CloseEvents events;
    long long now;
    CloseVerdict want;
};

CloseEvents ev(long long peer_close, long long shut, long long reset, long long unacked, bool ended)
{
    CloseEvents e;
    e.peer_close_ms = peer_close;
    e.shutdown_ms = shut;
    e.reset_ms = reset;
    e.err = reset >= 0 ? 104 : 0;
    e.unacknowledged = unacked;
    e.ended = ended;
    return e;
}

TEST(CloseVerdict, EveryOrderAndGap)
{
    const int grace = 5000;
    const VerdictRow rows[] = {
        {"our shutdown, nothing yet", ev(-1, 0, -1, 0, false), 100, CloseVerdict::Pending},
        {"our shutdown, its close, both done", ev(50, 0, -1, 0, true), 60, CloseVerdict::Taken},
        {"its close first, grace running", ev(0, -1, -1, 0, false), 4999, CloseVerdict::Pending},
        {"its close first, grace over", ev(0, -1, -1, 0, false), 5000, CloseVerdict::Taken},
        {"its close first, reset 4 s later", ev(0, -1, 4000, 0, false), 4000, CloseVerdict::Lost},
        {"its close after ours, reset 0.3 s later", ev(100, 0, 400, 0, false), 400, CloseVerdict::Lost},
        {"reset before any close", ev(-1, 0, 10, 0, false), 10, CloseVerdict::Lost},
        {"its close with bytes unacknowledged", ev(0, 0, -1, 300, false), 9000, CloseVerdict::Pending},
        {"its close, our side still open after grace", ev(0, 10, -1, 0, false), 6000, CloseVerdict::Taken},
        {"its close, one byte unacknowledged", ev(0, 10, -1, 1, false), 9000, CloseVerdict::Pending},
        {"both closes, one byte unacknowledged", ev(50, 0, -1, 1, true), 9000, CloseVerdict::Pending},
    };
    for (const auto& r : rows)
        EXPECT_EQ(close_verdict(r.events, r.now, grace), r.want) << r.name;
}

// The kernel's count of unacknowledged bytes holds our FIN once our side is
// shut: it is not data; before the shutdown every byte is.
TEST(UnacknowledgedData, TheFinAfterOurShutdownIsNotData)
{
    const struct {
        long long queued;
        bool shut;
        long long data;
    } rows[] = {{0, false, 0}, {1, false, 1}, {1, true, 0}, {2, true, 1}, {0, true, 0}, {5001, true, 5000}};
    for (const auto& r : rows)
        EXPECT_EQ(unacknowledged_data(r.queued, r.shut), r.data) << r.queued << (r.shut ? " shut" : " open");
}

// A connected loopback pair: client (ours) and the print server's end.
struct Pair {
    int client = -1;
    int server = -1;
    explicit Pair(int server_rcvbuf = 0, int client_sndbuf = 0)
    {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        if (server_rcvbuf > 0)
            setsockopt(l, SOL_SOCKET, SO_RCVBUF, &server_rcvbuf, sizeof server_rcvbuf);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(bind(l, (struct sockaddr*)&a, sizeof a), 0);
        listen(l, 1);
        getsockname(l, (struct sockaddr*)&a, &len);
        client = socket(AF_INET, SOCK_STREAM, 0);
        if (client_sndbuf > 0)
            setsockopt(client, SOL_SOCKET, SO_SNDBUF, &client_sndbuf, sizeof client_sndbuf);
        EXPECT_EQ(connect(client, (struct sockaddr*)&a, sizeof a), 0);
        server = accept(l, nullptr, nullptr);
        close(l);
    }
    ~Pair()
    {
        close(client);
        if (server >= 0)
            close(server);
    }
    void reset_server()
    {
        struct linger lg = {1, 0};
        setsockopt(server, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        close(server);
        server = -1;
    }
};

void send_job(int fd, size_t size)
{
    std::vector<char> job(size, 'x');
    size_t off = 0;
    while (off < size) {
        ssize_t n = send(fd, job.data() + off, size - off, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        off += (size_t)n;
    }
}

// Waits until the client sees the print server's close.
void until_closed_seen(int fd)
{
    struct pollfd p = {fd, POLLRDHUP, 0};
    ASSERT_EQ(poll(&p, 1, 60000), 1) << "the print server's close never came";
}

TEST(CloseAfterJob, CloseThenResetIsALoss)
{
    Pair pair;
    send_job(pair.client, 1000);
    shutdown(pair.server, SHUT_WR);  // its close comes first, bytes unread
    until_closed_seen(pair.client);
    pair.reset_server();
    int ir = -1;
    JobClosing r = close_after_job(pair.client, ir, "host", 5, 0);
    EXPECT_FALSE(r.taken);
    EXPECT_NE(r.err, 0);
}

TEST(CloseAfterJob, ServerReadingToTheEndAndClosingTookIt)
{
    Pair pair;
    send_job(pair.client, 100000);
    std::thread reader([&] {
        char buf[65536];
        while (read(pair.server, buf, sizeof buf) > 0) {
        }
        shutdown(pair.server, SHUT_WR);
    });
    int ir = -1;
    JobClosing r = close_after_job(pair.client, ir, "host", 5, 0);
    reader.join();
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.unacknowledged, 0);
}

// Our side held open until the print server closes on its own: its reset
// after that close reaches us (after both sides' closes it could not).
TEST(CloseAfterJob, HeldShutdownSeesTheResetAfterItsOwnClose)
{
    Pair pair;
    send_job(pair.client, 100000);
    std::thread server([&] {
        std::vector<char> buf(100000);
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = read(pair.server, buf.data() + got, buf.size() - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        shutdown(pair.server, SHUT_WR);
        until_closed_seen(pair.client);
        usleep(300000);
        pair.reset_server();
    });
    int ir = -1;
    JobClosing r = close_after_job(pair.client, ir, "host", 5, 60000);
    server.join();
    EXPECT_FALSE(r.taken);
    EXPECT_TRUE(r.peer_closed);
    EXPECT_NE(r.err, 0);
}

// A print server that takes a little at a time, well within the wait each
// time, for longer than the whole wait: it is never cut.
TEST(CloseAfterJob, SlowProgressIsNeverCut)
{
    Pair pair(4096, 32768);
    // 2 KiB each 0.1 s: what the sockets hold takes longer than the wait,
    // each step far less.
    std::thread reader([&] {
        char buf[2048];
        for (;;) {
            ssize_t n = read(pair.server, buf, sizeof buf);
            if (n <= 0)
                break;
            usleep(100000);
        }
        shutdown(pair.server, SHUT_WR);
    });
    send_job(pair.client, 200000);
    int ir = -1;
    JobClosing r = close_after_job(pair.client, ir, "host", 2, 0);
    shutdown(pair.server, SHUT_RDWR);
    reader.join();
    EXPECT_TRUE(r.taken) << "slow print server: " << r.unacknowledged << " unacknowledged";
}

// A printer that answers at the job's end and then closes in order took
// the job: its answer is only an answer (an error number left over from an
// earlier call is no error of the read).
TEST(CloseAfterJob, AnAnswerAtTheEndThenACloseTookIt)
{
    Pair pair;
    send_job(pair.client, 50000);
    std::thread server([&] {
        std::vector<char> buf(50000);
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t n = read(pair.server, buf.data() + got, buf.size() - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        const char answer[] = "@PJL USTATUS JOB END\r\n";
        EXPECT_EQ(write(pair.server, answer, sizeof answer - 1), (ssize_t)(sizeof answer - 1));
        shutdown(pair.server, SHUT_WR);
    });
    int ir = -1;
    errno = EPIPE;
    JobClosing r = close_after_job(pair.client, ir, "host", 5, 0);
    server.join();
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.err, 0);
    EXPECT_TRUE(r.peer_closed);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A printer that stops taking the job (paper out) with part of it still
// unacknowledged: the wait has no limit, hours on the clock bring a
// notice naming the print server and no verdict, and once it reads on and
// closes, the job was taken; one that resets while paused lost the job.
TEST(CloseAfterJob, APausedPrinterIsWaitedForUntilItReadsOnOrResets)
{
    NLSFillTable();
    char path[] = "/tmp/delivery_test_XXXXXX";
    close(mkstemp(path));
    NoticeConfig& c = notice_config();
    const NoticeConfig saved = c;
    c.log_path = path;
    open_log();
    for (bool resets : {false, true}) {
        SCOPED_TRACE(resets ? "paused, then a reset" : "paused for hours, then reading on");
        Pair pair(4096, 65536);
        std::atomic<bool> go{false};
        send_job(pair.client, 40000);
        ASSERT_GT(unacknowledged_bytes(pair.client), 0);
        test_clock_start(100000);
        std::atomic<bool> done{false};
        JobClosing r;
        std::thread sender([&] {
            int ir = -1;
            r = close_after_job(pair.client, ir, "printer.example", 5, 0);
            done = true;
        });
        std::string told = "The print server printer.example has taken nothing of the job for ";
        if (!resets) {
            // The clock runs ahead 10 minutes at each look, until the
            // notice came (poll, not a sleep: the started test clock turns
            // sleeps into steps of its own).
            bool seen = false;
            for (int i = 1; i < 6000 && !(seen = read_file(path).find(told) != std::string::npos) && !done; i++) {
                test_clock_set(100000 + 600 * i);
                poll(nullptr, 0, 10);
            }
            EXPECT_TRUE(seen) << read_file(path);
            EXPECT_FALSE(done) << "the wait ended while the printer was paused";
            std::thread reader([&] {
                char buf[4096];
                while (read(pair.server, buf, sizeof buf) > 0) {
                }
                shutdown(pair.server, SHUT_WR);
            });
            sender.join();
            reader.join();
            EXPECT_TRUE(r.taken);
        } else {
            pair.reset_server();
            sender.join();
            EXPECT_FALSE(r.taken);
            EXPECT_NE(r.err, 0);
            EXPECT_GT(r.unacknowledged, 0);
        }
        test_clock_stop();
    }
    c = saved;
    unlink(path);
}

}  // namespace
