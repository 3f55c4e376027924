// A status registration whose end has been asked for no longer counts among
// the registrations held: it counts as ending until the server's answer
// (under either number) or the end of the unregistration (an error, its
// time-out) ends it. The room for a registration: registrations held, and
// request numbers held by every session.
#include <gtest/gtest.h>

#include "client/qv_internal.h"
#include "runtime/nls.h"
#include "client_fixture.h"

namespace {

const AdapterAddress kFirst{QV_ADDR_PORT_CHAR, {10, 1, 0, 5}, '1', 0};
const AdapterAddress kSecond{QV_ADDR_PORT_CHAR, {10, 1, 0, 6}, '1', 0};

class RegistrationsTest : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        NLSFillTable();
    }
    // The cli_ident of the request the client sent last.
    uint16_t sent()
    {
        Datagram d;
        uint16_t cli = 0;
        while (server->receive(&d, 200))
            if ((d.flags() & (QV_FLAG_ACK | QV_FLAG_FIN | QV_FLAG_DONE)) == 0)
                cli = d.cli();
        EXPECT_NE(cli, 0) << "no request sent";
        return cli;
    }
    // A registration that has had its first report (its request is over).
    uint16_t registered(const AdapterAddress& a, intptr_t user)
    {
        EXPECT_EQ(qv_register_status(&a, record_decoded, user), 1);
        uint16_t cli = sent();
        reply(cli, uint16_t(100 + user), 3, 4, {1, 0, 0, 0, 0});
        return cli;
    }
    // A whole reply of one fragment and its DONE, as from the server.
    static void reply(uint16_t cli, uint16_t srv, uint8_t command, uint8_t sub,
                      const Bytes& data = {}, uint16_t flags = 0)
    {
        Bytes p = packet(flags, 0, cli, srv, command, sub, data);
        qv_handle_datagram(p.data(), p.size(), 0, 0);
        Bytes done = packet(QV_FLAG_DONE, 0, cli, srv, command, sub);
        qv_handle_datagram(done.data(), done.size(), 0, 0);
    }
};

TEST_F(RegistrationsTest, AnEndingRegistrationCountsApartUntilItsEnd)
{
    enum End { UNDER_REGISTRATION, UNDER_REQUEST, BOTH, ERROR_REPLY, TIME_OUT };
    const struct Case {
        const char* what;
        End end;
    } cases[] = {
        {"the server answers under the registration's number", UNDER_REGISTRATION},
        {"the server answers under the request's number alone", UNDER_REQUEST},
        {"the server answers under both", BOTH},
        {"the server refuses the unregistration", ERROR_REPLY},
        {"the unregistration times out", TIME_OUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv_close();
        ASSERT_EQ(qv_open_socket("127.0.0.1"), 1);
        const uint16_t first = registered(kFirst, 1);
        const uint16_t second = registered(kSecond, 2);
        ASSERT_NE(find_session(first), nullptr);
        EXPECT_EQ(qv_kept_sessions(), 2);
        EXPECT_EQ(qv_ending_sessions(), 0);

        ASSERT_EQ(qv_unregister_status(&kFirst, record_decoded, 1), 1);
        const uint16_t request = sent();
        EXPECT_EQ(qv_kept_sessions(), 1);
        EXPECT_EQ(qv_ending_sessions(), 1);
        EXPECT_EQ(qv_held_sessions(), 3);

        switch (c.end) {
        case UNDER_REGISTRATION: reply(first, 300, 3, 6); break;
        case UNDER_REQUEST: reply(request, 301, 3, 6); break;
        case BOTH:
            reply(first, 300, 3, 6);
            reply(request, 301, 3, 6);
            break;
        case ERROR_REPLY: reply(request, 302, 3, 6, {0, 9, 0, 0}, QV_FLAG_ERROR); break;
        case TIME_OUT:
            fake_now += QV_COMMAND_TIMEOUT + 1;
            sentq_timeouts();
            break;
        }
        EXPECT_EQ(qv_ending_sessions(), 0);
        EXPECT_EQ(find_session(first), nullptr);
        EXPECT_EQ(qv_kept_sessions(), 1);
        EXPECT_NE(find_session(second), nullptr);
        if (c.end != UNDER_REGISTRATION) {
            EXPECT_EQ(find_session(request), nullptr);
            EXPECT_EQ(qv_held_sessions(), 1);
        }
        // A later report under the ended registration's number reaches no one.
        calls.clear();
        reply(first, 400, 3, 4, {1, 0, 0, 0, 0});
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(RegistrationsTest, AnUnregistrationOfAnAddressNotRegisteredEndsNothing)
{
    const uint16_t first = registered(kFirst, 1);
    ASSERT_EQ(qv_unregister_status(&kSecond, record_decoded, 2), 1);
    sent();
    EXPECT_EQ(qv_ending_sessions(), 0);
    EXPECT_EQ(qv_kept_sessions(), 1);
    // A second unregistration of the same registration counts it once.
    ASSERT_EQ(qv_unregister_status(&kFirst, record_decoded, 1), 1);
    ASSERT_EQ(qv_unregister_status(&kFirst, record_decoded, 1), 1);
    sent();
    EXPECT_EQ(qv_ending_sessions(), 1);
    EXPECT_NE(find_session(first), nullptr);
}

TEST_F(RegistrationsTest, RoomForARegistration)
{
    // Sessions made directly: registrations held, ending ones, requests;
    // the numbers not held all resting, or one of them free.
    const struct Case {
        const char* what;
        int kept, ending, requests;
        bool room;
        int resting = 0;  // 1: all but one number, 2: all of them
    } cases[] = {
        {"none", 0, 0, 0, true},
        {"one short of the registrations kept", QV_MOST_KEPT_SESSIONS - 1, 0, 0, true},
        {"the registrations kept", QV_MOST_KEPT_SESSIONS, 0, 0, false},
        {"as many, some of them ending", QV_MOST_KEPT_SESSIONS, 100, 100, true},
        {"numbers held up to the bound", 20000, 20000, QV_MOST_HELD_SESSIONS - 20000, false},
        {"numbers held one short of it", 20000, 20000, QV_MOST_HELD_SESSIONS - 20001, true},
        {"every other number resting", 10, 0, 0, false, 2},
        {"every other number resting but one", 10, 0, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv_reset_tables();
        qv_reset_idents();
        for (int ident = 0; c.resting && ident < 65536; ++ident)
            if (c.resting == 2 || ident != 40000)
                qv_rest_ident(uint16_t(ident), 1000);
        int key = 1;
        for (int i = 0; i < c.kept; ++i)
            ASSERT_NE(add_session(uint16_t(key++), QV_SESSION_KEEP, nullptr, 0), nullptr);
        for (int i = 0; i < c.requests; ++i, ++key) {
            ASSERT_NE(add_session(uint16_t(key), 0, nullptr, 0), nullptr);
            if (i < c.ending)
                qv_mark_ending(uint16_t(1 + i), uint16_t(key));
        }
        EXPECT_EQ(qv_kept_sessions(), c.kept - c.ending);
        EXPECT_EQ(qv_ending_sessions(), c.ending);
        EXPECT_EQ(qv_room_for_registration(), c.room);
        if (c.resting == 1)
            EXPECT_EQ(qv_next_cli_ident(), 40000);  // the next send takes it
    }
    qv_reset_tables();
    qv_reset_idents();
}

}  // namespace
