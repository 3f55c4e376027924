// What replies not delivered yet may hold: a server that sends replies
// whose fragments never end (under fresh server numbers, to a kept session
// or to many requests) leaves the library holding at most its bound, the
// newest replies kept and the oldest dropped; a dropped reply of a kept
// session goes silently, one of another request ends that request with the
// failure form; the drop is shown once; a reply's large fragment drops as
// many old small replies as it takes; and a whole reply still comes through.
#include <algorithm>

#include "client_fixture.h"
#include "runtime/nls.h"

namespace {

constexpr size_t kFragment = 8000;

class HeldRepliesTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        NLSFillTable();
    }
    // Sends a request (a status registration when kept, else a printer
    // entry request) and gives its cli_ident.
    uint16_t request(bool kept, intptr_t user)
    {
        AdapterAddress a{QV_ADDR_PORT_CHAR, {10, 1, 0, 5}, '1', 0};
        EXPECT_EQ(kept ? qv_register_status(&a, record_decoded, user)
                       : qv_get_printer_entry(&a, record_decoded, user),
                  1);
        // The acknowledgements of what came before are passed over.
        Datagram d;
        while (server->receive(&d))
            if ((d.flags() & (QV_FLAG_ACK | QV_FLAG_FIN | QV_FLAG_DONE)) == 0)
                return d.cli();
        ADD_FAILURE() << "no request sent";
        return 0;
    }
    // Hands the library fragments of a reply that never ends (each but a
    // last one carries CONTINUE), as if they came from the server.
    static void endless(uint16_t cli, uint16_t srv, int fragments)
    {
        const Bytes data(kFragment, 0x5A);
        for (int seq = 0; seq < fragments; ++seq) {
            Bytes p = packet(QV_FLAG_CONTINUE, uint16_t(seq), cli, srv, 3, 4, data);
            qv_handle_datagram(p.data(), p.size(), 0, 0);
        }
    }
    // A whole reply of one fragment and its DONE.
    static void whole(uint16_t cli, uint16_t srv)
    {
        Bytes p = packet(0, 0, cli, srv, 6, 5, {1, 2, 3});
        qv_handle_datagram(p.data(), p.size(), 0, 0);
        Bytes done = packet(QV_FLAG_DONE, 0, cli, srv, 6, 5);
        qv_handle_datagram(done.data(), done.size(), 0, 0);
    }
};

// How many times the drop's message was shown in text.
size_t shownDrops(const std::string& text)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find("the oldest of them were dropped", at)) != std::string::npos;
         ++at)
        ++n;
    return n;
}

TEST_F(HeldRepliesTest, AKeptSessionsEndlessRepliesStayBounded)
{
    const uint16_t cli = request(true, 7);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 400; ++i) {
        endless(cli, uint16_t(100 + i), 40);
        ASSERT_LE(qv_held_reply_bytes(), QV_MOST_HELD_REPLY_BYTES) << "reply " << i;
        ASSERT_LE(active_count(), QV_MOST_REPLIES_PER_REQUEST) << "reply " << i;
    }
    // The newest replies are those kept.
    for (int i = 400 - QV_MOST_REPLIES_PER_REQUEST; i < 400; ++i)
        EXPECT_NE(find_active(uint16_t(100 + i)), nullptr) << "reply " << i;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shownDrops(err), 1u) << err;
    // Dropped silently: the session stays and takes its next whole report.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(qv_kept_sessions(), 1);
    whole(cli, 900);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].user, 7);
    EXPECT_EQ(qv_kept_sessions(), 1);
}

TEST_F(HeldRepliesTest, TheOldestRepliesOfManyRequestsGoFirst)
{
    struct Case {
        const char* what;
        int first_fragments;  // of the oldest reply, an ordinary request's
        int kept;             // kept sessions with an endless reply each after it
    } cases[] = {
        {"an ordinary request's reply, then many kept sessions'", 1, 40},
        {"one ordinary reply larger than the bound", 1100, 0},
    };
    for (const Case& c : cases) {
        qv_close();
        ASSERT_EQ(qv_open_socket("127.0.0.1"), 1);
        calls.clear();
        testing::internal::CaptureStderr();
        const uint16_t first = request(false, 1);
        endless(first, 50, c.first_fragments);
        std::vector<uint16_t> srvs;
        for (int i = 0; i < c.kept; ++i) {
            const uint16_t cli = request(true, 100 + i);
            srvs.push_back(uint16_t(200 + i));
            endless(cli, srvs.back(), 40);
            ASSERT_LE(qv_held_reply_bytes(), QV_MOST_HELD_REPLY_BYTES) << c.what << " " << i;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shownDrops(err), 1u) << c.what << ": " << err;
        // The ordinary request ended with the failure form; its session is
        // gone and what follows of its reply is dropped.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].user, 1) << c.what;
        EXPECT_EQ(calls[0].type, QV_ERROR) << c.what;
        EXPECT_EQ(calls[0].text, QV_TEXT_DROPPED) << c.what;
        EXPECT_EQ(find_session(first), nullptr) << c.what;
        endless(first, 50, 3);
        EXPECT_EQ(find_active(50), nullptr) << c.what;
        // Of the kept sessions' replies the newest stand, as many as fit.
        const size_t stand = size_t(std::count_if(srvs.begin(), srvs.end(),
                                                  [](uint16_t s) { return find_active(s); }));
        const size_t fit = QV_MOST_HELD_REPLY_BYTES / (40 * (kFragment + sizeof(DataBlock)) +
                                                       sizeof(ActiveEntry));
        EXPECT_EQ(stand, std::min(fit, srvs.size())) << c.what;
        for (size_t i = srvs.size() - stand; i < srvs.size(); ++i)
            EXPECT_NE(find_active(srvs[i]), nullptr) << c.what << " " << i;
        EXPECT_EQ(qv_kept_sessions(), c.kept) << c.what;
    }
    // What is dropped is no longer held.
    qv_close();
    EXPECT_EQ(qv_held_reply_bytes(), 0u);
}

TEST_F(HeldRepliesTest, ALargeFragmentDropsAsManyOldRepliesAsItTakes)
{
    // Many small replies first (kept sessions', each as many as a request
    // may hold), then one reply of large fragments past the bound: each
    // fragment over it drops as many of the oldest small ones as it takes
    // to come back under it, not one each.
    std::vector<uint16_t> small;
    for (int r = 0; r < 40; ++r) {
        const uint16_t cli = request(true, 10 + r);
        for (int i = 0; i < QV_MOST_REPLIES_PER_REQUEST; ++i) {
            small.push_back(uint16_t(1000 + small.size()));
            Bytes p = packet(QV_FLAG_CONTINUE, 0, cli, small.back(), 3, 4, Bytes(1, 0x5A));
            qv_handle_datagram(p.data(), p.size(), 0, 0);
        }
    }
    const uint16_t large = request(true, 99);
    const Bytes data(kFragment, 0x5A);
    testing::internal::CaptureStderr();
    uint16_t seq = 0;
    // Until about half of the small replies went.
    while (find_active(small[small.size() / 2]) != nullptr) {
        ASSERT_LT(seq, QV_MAX_REPLY_FRAGMENTS);
        Bytes p = packet(QV_FLAG_CONTINUE, seq++, large, 50, 3, 4, data);
        qv_handle_datagram(p.data(), p.size(), 0, 0);
        ASSERT_LE(qv_held_reply_bytes(), QV_MOST_HELD_REPLY_BYTES) << "fragment " << seq;
    }
    testing::internal::GetCapturedStderr();
    // The oldest went first; the large reply and the newest small ones stand.
    EXPECT_NE(find_active(50), nullptr);
    const auto first_standing =
        std::find_if(small.begin(), small.end(), [](uint16_t s) { return find_active(s); });
    ASSERT_NE(first_standing, small.end());
    EXPECT_TRUE(std::all_of(first_standing, small.end(), [](uint16_t s) { return find_active(s); }));
    EXPECT_EQ(qv_kept_sessions(), 41);
}

}  // namespace
