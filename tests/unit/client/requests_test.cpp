// Registration, the blocking calls, the packet size and the adapter
// variables, against a scripted fake server running in a thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "client_fixture.h"
#include "client/adapter_vars.h"
#include "client/tags.h"
#include "runtime/nls.h"

namespace {

struct Reply {
    uint8_t command, sub;
    Bytes data;
    uint16_t flags = 0;
    int copies = 1;         // whole replies, each under its own srv_ident
    int last_after_ms = -1; // >= 0: the data with CONTINUE, then an empty
                            // last fragment after that many milliseconds
    bool done = true;       // answers the client's FIN with DONE
};

// Answers every request with the reply its pair maps to (ACK, data, then
// DONE for the client's FIN); requests without a mapping get no reply.
class Responder {
public:
    Responder(FakeServer* server, std::map<std::pair<int, int>, Reply> replies)
        : server_(server), replies_(std::move(replies)), thread_([this] { run(); }) {}
    ~Responder() { finish(); }
    // Stops answering; the requests received are then safe to read.
    void finish()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::vector<Datagram> requests;

private:
    void run()
    {
        uint16_t srv = 100;
        while (!stop_) {
            Datagram d;
            if (!server_->receive(&d, 20))
                continue;
            uint16_t f = d.flags();
            if (f & QV_FLAG_FIN) {
                bool answer = true;
                for (const auto& entry : replies_)
                    if (entry.second.command == d.command() && entry.second.sub == d.sub())
                        answer = entry.second.done;
                if (!answer)
                    continue;
                Bytes done = d.bytes;
                done.resize(18);
                done[3] = 0;
                done[4] = QV_FLAG_DONE;
                server_->send(done);
                continue;
            }
            if (f & (QV_FLAG_ACK | QV_FLAG_DONE))
                continue;
            requests.push_back(d);
            Bytes ack = d.bytes;
            ack.resize(18);
            ack[4] |= QV_FLAG_ACK;
            server_->send(ack);
            auto it = replies_.find({d.command(), d.sub()});
            if (it == replies_.end())
                continue;
            const Reply& r = it->second;
            for (int i = 0; i < r.copies; ++i) {
                if (r.last_after_ms < 0) {
                    server_->send(packet(r.flags, 0, d.cli(), srv++, r.command, r.sub, r.data));
                    continue;
                }
                server_->send(packet(r.flags | QV_FLAG_CONTINUE, 0, d.cli(), srv, r.command,
                                     r.sub, r.data));
                std::this_thread::sleep_for(std::chrono::milliseconds(r.last_after_ms));
                server_->send(packet(r.flags, 1, d.cli(), srv++, r.command, r.sub));
            }
        }
    }
    FakeServer* server_;
    std::map<std::pair<int, int>, Reply> replies_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

using RequestsTest = ClientTest;

TEST_F(RequestsTest, RegisterListTagsUnregister)
{
    qv_close();
    Bytes version = {'C', 'o', 'r', 'v', '\n', 'i', '1', 0, 'x'};
    Bytes list = {0, 2, 1, 10, 0, 0, 5, '1', 3, 10, 0, 0, 6};
    Bytes tags = {0, 1, 0, 4, 0, 1, 0, 0, 1, 'a', 0, 1, 'b', 0, 10, 1};
    Responder responder(server, {{{6, 1}, {6, 3, version}},
                                 {{1, 1}, {1, 9, list}},
                                 {{6, 6}, {6, 7, tags}},
                                 {{6, 2}, {6, 2, {}}},
                                 {{6, 4}, {6, 5, {}}}});
    qv_set_clock(nullptr);
    OutsideRef text = nullptr;
    ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1);
    EXPECT_EQ(std::string(text.bytes()), "Corv\ni1");
    EXPECT_EQ(qv_registration_state(), 1);
    AdapterAddress** printers = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(qv_get_printer_list(&printers, &count), 1);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(printers[0]->kind, 1);
    EXPECT_EQ(printers[1]->kind, 3);
    EXPECT_EQ(printers[1]->ip[3], 6);
    for (uint32_t i = 0; i < count; ++i)
        std::free(printers[i]);
    std::free(printers);
    ASSERT_EQ(qv_get_tag_definitions(), 1);
    EXPECT_EQ(find_tag_by_name("a"), 0);
    int p = 1, a = 1;
    EXPECT_EQ(qv_get_printers_and_adapters(&p, &a), 1);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(qv_unregister_client(), 1);
    EXPECT_EQ(qv_registration_state(), 0);
    ASSERT_FALSE(responder.requests.empty());
    EXPECT_EQ(responder.requests[0].data(), Bytes{0});   // client kind 0
    free_tag_table();
}

TEST_F(RequestsTest, FailedRegistrationAndErrorReplies)
{
    qv_close();
    Responder responder(server, {{{6, 1}, {6, 1, {0, 3, 1, 'x', 0}, QV_FLAG_ERROR}},
                                 {{1, 1}, {1, 9, {0, 5, 1}}},
                                 {{6, 6}, {6, 6, {0, 1, 0, 0}, QV_FLAG_ERROR}}});
    qv_set_clock(nullptr);
    OutsideRef text = nullptr;
    EXPECT_EQ(qv_register_client("127.0.0.1", 0, &text), 0);
    EXPECT_EQ(qv_registration_state(), -1);
    // A list that says more printers than it holds is refused as malformed.
    AdapterAddress** printers = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(qv_get_printer_list(&printers, &count), QV_LIST_MALFORMED);
    // An ERROR reply labelled 6/6 reaches the callback decoded: a failure.
    EXPECT_EQ(qv_get_tag_definitions(), 0);
    // Unregistering after a failed registration does not wait.
    EXPECT_EQ(qv_unregister_client(), 1);
}

TEST_F(RequestsTest, RepeatedRepliesLeaveWhatWasHandedOut)
{
    // Every reply comes three times under different srv_idents: each
    // blocking call takes the first, and the version text handed out by
    // the registration stays valid and unchanged.
    qv_close();
    Bytes tags = {0, 1, 0, 4, 0, 1, 0, 0, 1, 'a', 0, 1, 'b', 0, 10, 1};
    Responder responder(server, {{{6, 1}, {6, 1, {'v', '1', 0}, 0, 3}},
                                 {{6, 6}, {6, 7, tags, 0, 3}},
                                 {{1, 1}, {1, 9, {0, 1, 3, 10, 0, 0, 6}, 0, 3}},
                                 {{6, 2}, {6, 2, {}, 0, 3}}});
    qv_set_clock(nullptr);
    OutsideRef text = nullptr;
    ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1);
    ASSERT_EQ(qv_get_tag_definitions(), 1);
    AdapterAddress** printers = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(qv_get_printer_list(&printers, &count), 1);
    ASSERT_EQ(count, 1u);
    std::free(printers[0]);
    std::free(printers);
    EXPECT_EQ(std::string(text.bytes()), "v1");
    EXPECT_EQ(QvTagTable.count, 1);
    EXPECT_EQ(qv_unregister_client(), 1);
    EXPECT_EQ(qv_registration_state(), 0);
    EXPECT_EQ(std::string(text.bytes()), "v1");
    free_tag_table();
}

TEST_F(RequestsTest, UnregistrationWaitsAtMostTheProtocolTimeOut)
{
    // The reply to Unregister client completes late and its DONE never
    // comes, which keeps the reply 180 s past its completion: the exit
    // still waits only 180 s from the send (here 1.8 s at 100 times speed).
    qv_close();
    Reply unregister{6, 2, {}};
    unregister.last_after_ms = 1500;
    unregister.done = false;
    Responder responder(server, {{{6, 1}, {6, 1, {'v', 0}}}, {{6, 2}, unregister}});
    qv_set_clock(nullptr);
    qv_set_time_scale(100);
    OutsideRef text = nullptr;
    ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(qv_unregister_client(), 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.7);
    EXPECT_LT(seconds, 2.8);
    EXPECT_EQ(qv_registration_state(), -1);
    qv_set_time_scale(1);
}

TEST_F(RequestsTest, UnregistrationWithinALimit)
{
    // After a registration the server answers the unregistration, or takes
    // it and never answers. The protocol's clock stands still, so only the
    // limit of real time can end the wait: unanswered, the call ends there
    // with the state -1 and takes its request back.
    struct Case {
        const char* what;
        bool answers;
        int state;
    } cases[] = {
        {"server answers", true, 0},
        {"server silent after the registration", false, -1},
    };
    for (const Case& c : cases) {
        qv_close();
        server->drain(0);
        std::map<std::pair<int, int>, Reply> replies = {{{6, 1}, {6, 3, {'v', 0}}}};
        if (c.answers)
            replies[{6, 2}] = Reply{6, 2, {}};
        Responder responder(server, replies);
        qv_set_clock(nullptr);
        OutsideRef text = nullptr;
        ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1) << c.what;
        qv_set_clock(fake_clock);
        fake_now = std::time(nullptr);
        EXPECT_EQ(qv_unregister_client_within(1), 1) << c.what;
        EXPECT_EQ(qv_registration_state(), c.state) << c.what;
        EXPECT_EQ(session_count(), 0) << c.what;
        EXPECT_EQ(sentq_count(), 0) << c.what;
        responder.finish();
        int unregistrations = (int)std::count_if(responder.requests.begin(), responder.requests.end(),
                                                 [](const Datagram& d) { return d.command() == 6 && d.sub() == 2; });
        EXPECT_EQ(unregistrations, 1) << c.what;
        qv_set_clock(nullptr);
    }
}

TEST_F(RequestsTest, RegistrationWithinALimit)
{
    // The server answers, or takes the datagrams and never answers: then
    // the registration ends at its limit of real time, or at the protocol's
    // time-out when that comes first (a fast clock), and takes its request
    // back, so that nothing of it is sent again and a late reply is dropped.
    struct Case {
        const char* what;
        bool answers;
        unsigned scale;
        long limit;
        int result;
        double at_least, below;   // seconds the call takes
    } cases[] = {
        {"server answers", true, 1, 5, 1, 0.0, 1.0},
        {"silent server", false, 1, 1, 0, 0.9, 2.5},
        {"silent server, protocol time-out first", false, 100, 5, 0, 1.7, 2.8},
    };
    for (const Case& c : cases) {
        qv_close();
        server->drain(0);
        std::unique_ptr<Responder> responder;
        if (c.answers)
            responder = std::make_unique<Responder>(server, std::map<std::pair<int, int>, Reply>{
                                                                {{6, 1}, {6, 3, {'v', 0}}}});
        qv_set_clock(nullptr);
        qv_set_time_scale(c.scale);
        OutsideRef text = nullptr;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qv_register_client_within("127.0.0.1", 0, &text, c.limit), c.result) << c.what;
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(seconds, c.at_least) << c.what;
        EXPECT_LT(seconds, c.below) << c.what;
        EXPECT_EQ(qv_registration_state(), c.answers ? 1 : -1) << c.what;
        qv_set_time_scale(1);
        responder.reset();
        if (c.answers)
            continue;
        EXPECT_EQ(session_count(), 0) << c.what;
        EXPECT_EQ(sentq_count(), 0) << c.what;
        EXPECT_EQ(active_count(), 0) << c.what;
        std::vector<Datagram> sent = server->drain(50);
        ASSERT_FALSE(sent.empty()) << c.what;
        // A reply that comes after all, and a clock long past every deadline.
        server->send(packet(0, 0, sent[0].cli(), 300, 6, 3, {'v', 0}));
        qv_set_clock(fake_clock);
        fake_now = std::time(nullptr) + 400;
        pump();
        EXPECT_EQ(qv_registration_state(), -1) << c.what;
        for (const Datagram& d : server->drain(50))
            EXPECT_TRUE(d.flags() & (QV_FLAG_ACK | QV_FLAG_FIN)) << c.what;
    }
}

TEST_F(RequestsTest, WindowBoundsTheRequestsInFlight)
{
    // With a window, a send first waits for a free slot: never more than the
    // window's requests wait for their replies; without one, all go at once.
    qv_close();
    Responder responder(server, {{{6, 1}, {6, 1, {'v', 0}}}, {{1, 10}, {1, 10, {}}}});
    qv_set_clock(nullptr);
    OutsideRef text = nullptr;
    ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1);
    AdapterAddress a{QV_ADDR_PORT_CHAR, {10, 1, 0, 5}, '1', 0};
    EXPECT_GE(qv_load_window(), 1);
    EXPECT_LE(qv_load_window(), QV_LOAD_WINDOW_MAX);
    for (int window : {3, 0}) {
        calls.clear();
        qv_set_request_window(window);
        int most = 0;
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(qv_refresh_printer(&a, record_decoded, i), 1);
            most = std::max(most, qv_unanswered_requests());
        }
        qv_set_request_window(0);
        EXPECT_EQ(most, window ? window : 12) << window;
        while (calls.size() < 12)
            qv_process_events(-1, 1, 0);
        std::vector<intptr_t> users;
        for (const Call& c : calls)
            users.push_back(c.user);
        std::sort(users.begin(), users.end());
        EXPECT_EQ(users, (std::vector<intptr_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << window;
        EXPECT_EQ(qv_unanswered_requests(), 0);
    }
    EXPECT_EQ(qv_resend_count(), 0u);
}

// The address a request was sent for, as the body lays it out first.
Bytes addressed(const AdapterAddress& a)
{
    unsigned char body[16];
    int n = qv_put_adapter(body, &a);
    return Bytes(body, body + (n > 0 ? n : 0));
}

AdapterAddress printer_address(int i)
{
    return AdapterAddress{QV_ADDR_PORT_CHAR, {10, 7, (unsigned char)(i / 256), (unsigned char)i}, '1', 0};
}

// What the manager does with a printer's entry reply: it registers for the
// printer's status, a request of its own sent from within the callback.
void register_on_entry(void* reply, intptr_t user)
{
    record_decoded(reply, user);
    AdapterAddress a = printer_address((int)user);
    qv_register_status(&a, nullptr, user);
}

TEST_F(RequestsTest, WaitingSendKeepsItsOwnBody)
{
    // A send that waits for room hands replies to their callbacks meanwhile;
    // a callback that sends a request of its own lays out its body in the
    // same buffer. The request that waited still goes out with its own
    // printer's address, for every wait that pumps.
    struct Case {
        const char* what;
        int window;       // request window (0: none)
        int flow;         // flow control on
        int requests;     // entry requests, one per printer
    } cases[] = {
        {"request window of one", 1, 0, 12},
        {"request window of four", 4, 0, 40},
        {"flow control", 0, 1, 130},
    };
    for (const Case& c : cases) {
        qv_close();
        server->drain(0);
        calls.clear();
        Responder responder(server, {{{6, 1}, {6, 1, {'v', 0}}},
                                     {{QV_PRINTER_LIST, QV_GET_PRINTER_ENTRY},
                                      {QV_PRINTER_LIST, QV_PRINTER_ENTRY_REPLY, {}}}});
        qv_set_clock(nullptr);
        OutsideRef text = nullptr;
        ASSERT_EQ(qv_register_client("127.0.0.1", 0, &text), 1) << c.what;
        qv_set_request_window(c.window);
        qv_set_flow_control(c.flow);
        for (int i = 0; i < c.requests; ++i) {
            AdapterAddress a = printer_address(i);
            ASSERT_EQ(qv_get_printer_entry(&a, register_on_entry, i), 1) << c.what << " " << i;
        }
        qv_set_request_window(0);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (calls.size() < size_t(c.requests) && std::chrono::steady_clock::now() < end)
            qv_process_events(-1, 1, 0);
        qv_set_flow_control(0);
        ASSERT_EQ(calls.size(), size_t(c.requests)) << c.what;
        responder.finish();
        // Each entry request once, in the order sent (a resend repeats one).
        std::set<uint16_t> seen;
        int entries = 0;
        for (const Datagram& d : responder.requests) {
            if (d.command() != QV_PRINTER_LIST || d.sub() != QV_GET_PRINTER_ENTRY ||
                !seen.insert(d.cli()).second)
                continue;
            Bytes own = addressed(printer_address(entries));
            Bytes body = d.data();
            body.resize(std::min(body.size(), own.size()));
            EXPECT_EQ(body, own) << c.what << ": request " << entries;
            ++entries;
        }
        EXPECT_EQ(entries, c.requests) << c.what;
    }
}

// List of printers data: the count field, then n kind-1 addresses
// (10.0.x.y, port '1'), then the extra bytes.
Bytes printerListData(uint16_t field, size_t n, const Bytes& extra = {})
{
    Bytes data = {uint8_t(field >> 8), uint8_t(field)};
    for (size_t i = 0; i < n; ++i)
        data.insert(data.end(), {1, 10, 0, uint8_t(i >> 8), uint8_t(i), '1'});
    data.insert(data.end(), extra.begin(), extra.end());
    return data;
}

TEST(Requests, PrinterListDecoding)
{
    // The list is the printers its count field counts: the field, or for a
    // list longer than 65,535 its low 16 bits plus as many times 65,536 as
    // the addresses that follow can be read. What follows the counted
    // addresses is ignored; fewer readable addresses than the count are a
    // malformed list.
    const int bad = QV_LIST_MALFORMED;
    const Bytes one = printerListData(1, 1);
    Bytes oneThenNoKind = one;
    oneThenNoKind.insert(oneThenNoKind.end(), {9, 1, 2, 3, 4});
    struct Case {
        const char* what;
        Bytes data;
        int result;
        uint32_t count;
    } cases[] = {
        {"empty list", printerListData(0, 0), 0, 0},
        {"two printers", printerListData(2, 2), 0, 2},
        {"65,536 printers: count field 0", printerListData(0, 65536), 0, 65536},
        {"70,000 printers: the count's low 16 bits", printerListData(70000 & 0xFFFF, 70000), 0,
         70000},
        {"count 0, ten addresses: no printer", printerListData(0, 10), 0, 0},
        {"count 1, ten addresses: the first", printerListData(1, 10), 0, 1},
        {"count 2, 65,537 addresses: the first two", printerListData(2, 65537), 0, 2},
        {"count 2, 65,538 addresses: all", printerListData(2, 65538), 0, 65538},
        {"bytes after the list that are no address", printerListData(2, 2, {3, 1}), 0, 2},
        {"an address of no kind after the counted one", oneThenNoKind, 0, 1},
        {"fewer printers than the count", printerListData(3, 2), bad, 0},
        {"fewer than the count, then bytes that are no address", printerListData(3, 2, {3, 1}),
         bad, 0},
        {"an address of no kind among the counted", {0, 2, 9, 1, 2, 3, 4, 9, 1, 2, 3, 4}, bad, 0},
        {"no count", {0}, bad, 0},
    };
    for (const Case& c : cases) {
        AdapterAddress** list = nullptr;
        uint32_t count = 99;
        EXPECT_EQ(decode_printer_list(c.data.data(), c.data.size(), &list, &count), c.result)
            << c.what;
        EXPECT_EQ(count, c.count) << c.what;
        EXPECT_EQ(list == nullptr, c.count == 0) << c.what;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t low = i & 0xFFFF;
            ASSERT_EQ(list[i]->ip[2] * 256 + list[i]->ip[3], int(low)) << c.what << " " << i;
            std::free(list[i]);
        }
        std::free(list);
    }
}

TEST(Requests, PacketSize)
{
    NLSFillTable();
    EXPECT_EQ(qv_set_packet_size(64), 38);
    EXPECT_EQ(qv_max_data(), 38);
    for (int bad : {63, 8193}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(qv_set_packet_size(bad), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Corvane packet size must be >= 64 and <= 8192\n");
    }
    EXPECT_EQ(qv_max_data(), 38);
    EXPECT_EQ(qv_set_packet_size(1500), 1474);
}

TEST(AdapterVars, TableAndParsers)
{
    EXPECT_EQ(find_adapter_var(130, 7), 30);
    EXPECT_EQ(find_adapter_var_by_key("address "), find_adapter_var(10, 2));
    EXPECT_EQ(find_adapter_var_by_key("port5_npap"), ADAPTER_VAR_COUNT - 1);
    EXPECT_EQ(std::string(adapter_enum_text(200, AdapterVarTable[find_adapter_var(11, 0)].enums)),
              "NPA supported, NPA active, NPA auto");
    EXPECT_EQ(std::string(adapter_enum_text(0x33, AdapterVarTable[find_adapter_var(6, 2)].enums)),
              "UNKNOWN enum 33");
    AdapterVarList list{};
    struct Case {
        const char* key;
        const char* value;
        int result;
        const char* out;
    } cases[] = {
        {"LAA", "0004ac1234ff", 1, ""},
        {"LAA", "0004ac12", -2, "Invalid hex number.\n"},
        {"LAA", "0004ac1234fg", -2, "Invalid hex digit g in 0004ac1234fg\n"},
        {"job_timeout", "90", 1, ""},
        {"ftp", "enable", 1, ""},
        {"ftp", "on", -2, "Tag ftp is of type ENABLE.\nUse enable or disable, to enable or disable the variable.\n"},
        {"lpd_timeout", "1E", 1, ""},
        {"lpd_timeout", "1F", -2, "Unknown enum value 1F for tag lpd_timeout\n"},
        {"contact_name", "a very long contact name that is cut to the field", 1, ""},
        {"par1_timeout", "300", 1, ""},
        {"netmask", "255.255.0.0", 1, ""},
        {"netmask", "255.0", -2, "Invalid IP address.\n"},
        {"nosuch", "1", -1, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(add_adapter_var_value(&list, c.key, c.value), c.result) << c.key << c.value;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.key << c.value;
    }
    unsigned char body[ADAPTER_BODY_SIZE];
    int n = build_adapter_write_body(&list, body);
    Bytes expected = {1, 6, 1, 6, 0x00, 0x04, 0xac, 0x12, 0x34, 0xff, 6, 4, 1, 90, 10, 9, 1, 1,
                      10, 8, 1, 0x1E, 6, 10, 64};
    ASSERT_GT(n, (int)expected.size());
    EXPECT_EQ(Bytes(body, body + expected.size()), expected);
    int at = (int)expected.size();
    EXPECT_EQ(std::string((const char*)body + at), std::string("a very long contact name that is cut to the field"));
    at += 64;
    EXPECT_EQ(Bytes(body + at, body + at + 5), (Bytes{129, 4, 2, 0x01, 0x2C}));
    at += 5;
    EXPECT_EQ(Bytes(body + at, body + n), (Bytes{10, 3, 4, 255, 255, 0, 0}));
    AdapterVarList* owned = (AdapterVarList*)std::calloc(1, sizeof(AdapterVarList));
    *owned = list;
    free_adapter_var_list(&owned);
    EXPECT_EQ(owned, nullptr);
}

TEST(AdapterVars, NewAddressAndHexDump)
{
    for (int kind : {QV_ADDR_PORT_CHAR, QV_ADDR_PORT_NUMBER, QV_ADDR_HOST}) {
        AdapterAddress* a = new_adapter_address(kind);
        ASSERT_NE(a, nullptr) << kind;
        EXPECT_EQ(a->kind, kind);
        EXPECT_EQ(Bytes(a->ip, a->ip + 4), (Bytes{0, 0, 0, 0})) << kind;
        EXPECT_EQ(a->port_char, 0) << kind;
        EXPECT_EQ(a->port, 0) << kind;
        std::free(a);
    }

    Bytes bytes(18);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)("AB\x01" "z~\x7f\x80\xff" "abcdefghij"[i]);
    struct Case {
        size_t length;
        int with_text;
        const char* out;
    };
    const Case cases[] = {
        {0, 1, ""},
        {3, 0, "41 42 01 \n"},
        {3, 1, "41 42 01                                        \tAB.\n"},
        {18, 1,
         "41 42 01 7a 7e 7f 80 ff 61 62 63 64 65 66 67 68 \tAB.z~...abcdefgh\n"
         "69 6a                                           \tij\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        print_hex_dump(bytes.data(), c.length, c.with_text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.length << " " << c.with_text;
    }
}

TEST(AdapterVars, ReadReplyRecords)
{
    AdapterVarList list{};
    add_adapter_var_by_key(&list, "UAA", AV_FORMAT_TEXT);
    add_adapter_var_by_key(&list, "revision", AV_FORMAT_TEXT);   // not in the table
    add_adapter_var_by_number(&list, 6, 7, AV_FORMAT_DOTTED);
    add_adapter_var_by_key(&list, "job_timeout", AV_FORMAT_RAW_NUMBER);
    add_adapter_var_by_key(&list, "adapter_type", AV_FORMAT_TEXT);
    add_adapter_var_by_key(&list, "gateway", AV_FORMAT_TEXT);
    add_adapter_var_by_key(&list, "par2_timeout", AV_FORMAT_TEXT);
    add_adapter_var_by_key(&list, "bootp", AV_FORMAT_TEXT);
    unsigned char body[ADAPTER_BODY_SIZE];
    EXPECT_EQ(build_adapter_read_body(&list, body), 15);
    Bytes reply = {0, 6, 0, 6, 0, 4, 0xac, 1, 2, 3, 6, 7, 3, 1, 2, 3, 6, 4, 1, 77, 6, 2, 1, 2,
                   10, 4, 4, 10, 0, 0, 1, 130, 4, 2, 1, 0, 10, 5, 1, 0, 99, 1, 1, 7};
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode_adapter_vars(&list, reply.data(), reply.size()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown var (99,1)\n");
    const char* texts[] = {"0004AC010203", "1.2.3", nullptr, "Ethernet", "10.0.0.1", "256", "disable"};
    AdapterVarItem* item = list.first;
    for (const char* t : texts) {
        ASSERT_NE(item, nullptr);
        if (t) {
            EXPECT_EQ(std::string((const char*)item->value), t);
            EXPECT_EQ(item->format, AV_FORMAT_TEXT);
        } else {
            EXPECT_EQ(item->value[0], 77);
        }
        item = item->next;
    }
    Bytes cut = {0, 6, 0, 6, 0, 4};
    EXPECT_EQ(decode_adapter_vars(&list, cut.data(), cut.size()), -1);
    AdapterVarList* owned = (AdapterVarList*)std::calloc(1, sizeof(AdapterVarList));
    *owned = list;
    free_adapter_var_list(&owned);
}

}  // namespace
