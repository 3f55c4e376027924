// The delivery loop's verdict on a connection's end: the table of close and
// reset orders and gaps, and over loopback TCP a print server that closes
// then resets, one that reads slowly but steadily, and one that is silent.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "printpath/common/delivery.h"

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
    };
    for (const auto& r : rows)
        EXPECT_EQ(close_verdict(r.events, r.now, grace), r.want) << r.name;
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
// time, for longer than the whole wait: it is never cut; one that takes
// nothing for the whole wait is lost with what it did not acknowledge.
TEST(CloseAfterJob, SlowProgressIsNeverCutSilenceIs)
{
    for (bool silent : {false, true}) {
        Pair pair(4096, 32768);
        std::atomic<bool> stop{false};
        std::atomic<bool> written{false};
        // 2 KiB each 0.1 s: what the sockets hold takes longer than the
        // wait, each step far less. The silent one stops once the job is
        // all in our socket.
        std::thread reader([&] {
            char buf[2048];
            while (!stop && !(silent && written)) {
                ssize_t n = read(pair.server, buf, sizeof buf);
                if (n <= 0)
                    break;
                usleep(silent ? 1000 : 100000);
            }
        });
        send_job(pair.client, 200000);
        written = true;
        int ir = -1;
        JobClosing r = close_after_job(pair.client, ir, "host", 2, 0);
        stop = true;
        shutdown(pair.server, SHUT_RDWR);
        reader.join();
        if (silent) {
            EXPECT_FALSE(r.taken) << "silent print server";
            EXPECT_GT(r.unacknowledged, 0) << "silent print server";
        } else {
            EXPECT_TRUE(r.taken) << "slow print server: " << r.unacknowledged << " unacknowledged";
        }
    }
}

}  // namespace
