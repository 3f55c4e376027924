// The Session table's count of requests without a kept session (what the
// request window tests before every send), kept as entries come and go:
// after every step of each case it equals a count over the table's entries.
// The table's order and slots through long runs of adds and removals in the
// orders a list's requests and registrations come and go.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/qv_internal.h"

namespace {

enum Op {
    ADD,     // add_session(key, flags): a new entry, or new flags for one
    REMOVE,  // remove_session(key, force), with its result
    RESET,   // qv_reset_tables
};

struct Step {
    Op op;
    uint16_t key = 0;
    uint16_t flags = 0;  // ADD; REMOVE: force
    int result = 0;      // REMOVE
    int unanswered = 0;  // the count after the step
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// The count by a walk of the table.
int countedByWalk()
{
    int n = 0;
    for (int i = 0; i < session_count(); ++i) {
        SessionEntry* e = find_session(uint16_t(session_key_at(i)));
        n += e && !(e->flags & QV_SESSION_KEEP) ? 1 : 0;
    }
    return n;
}

TEST(Tables, UnansweredRequestsFollowTheSessionTable)
{
    constexpr uint16_t KEEP = QV_SESSION_KEEP;
    const Case cases[] = {
        {"requests come and go",
         {{ADD, 5, 0, 0, 1}, {ADD, 2, 0, 0, 2}, {ADD, 9, 0, 0, 3}, {REMOVE, 2, 0, 1, 2},
          {REMOVE, 2, 0, 0, 2}, {REMOVE, 9, 1, 1, 1}, {REMOVE, 5, 0, 1, 0}}},
        {"kept sessions are not counted and stay without force",
         {{ADD, 3, KEEP, 0, 0}, {ADD, 4, 0, 0, 1}, {REMOVE, 3, 0, 1, 1}, {REMOVE, 3, 0, 1, 1},
          {REMOVE, 3, 1, 1, 1}, {REMOVE, 3, 1, 0, 1}, {REMOVE, 4, 1, 1, 0}}},
        {"a second add changes the flags of the entry",
         {{ADD, 7, 0, 0, 1}, {ADD, 7, KEEP, 0, 0}, {ADD, 7, KEEP, 0, 0}, {ADD, 7, 0, 0, 1},
          {ADD, 7, 0, 0, 1}, {REMOVE, 7, 0, 1, 0}}},
        {"entries inserted between others, keys at the ends of the range",
         {{ADD, 65535, 0, 0, 1}, {ADD, 1, KEEP, 0, 1}, {ADD, 300, 0, 0, 2}, {ADD, 0, 0, 0, 3},
          {REMOVE, 300, 0, 1, 2}, {REMOVE, 65535, 0, 1, 1}}},
        {"a reset empties the table and the count",
         {{ADD, 1, 0, 0, 1}, {ADD, 2, KEEP, 0, 1}, {RESET, 0, 0, 0, 0}, {ADD, 2, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        qv_reset_tables();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            std::string where = std::string(c.name) + ", step " + std::to_string(i + 1);
            switch (s.op) {
            case ADD:
                ASSERT_NE(add_session(s.key, s.flags, nullptr, 0), nullptr) << where;
                break;
            case REMOVE:
                EXPECT_EQ(remove_session(s.key, s.flags), s.result) << where;
                break;
            case RESET:
                qv_reset_tables();
                break;
            }
            EXPECT_EQ(unanswered_requests(), s.unanswered) << where;
            EXPECT_EQ(qv_unanswered_requests(), countedByWalk()) << where;
        }
    }
    qv_reset_tables();
}

// Whether the table holds exactly the keys, in order, each found by its key.
::testing::AssertionResult holds(const std::set<uint16_t>& keys)
{
    if (session_count() != int(keys.size()))
        return ::testing::AssertionFailure() << session_count() << " entries, " << keys.size()
                                             << " keys";
    int i = 0;
    for (uint16_t key : keys) {
        if (session_key_at(i) != key)
            return ::testing::AssertionFailure() << "position " << i << " holds "
                                                 << session_key_at(i) << ", not " << key;
        SessionEntry* e = find_session(key);
        if (e == nullptr || e->cli_ident != key)
            return ::testing::AssertionFailure() << "key " << key << " not found";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

TEST(Tables, OrderAndSlotsThroughLongRunsOfAddsAndRemovals)
{
    // Each step adds the next key (counting up from start, wrapping at
    // 65536) while fewer than live entries are held, else removes the key
    // that choose picks from those held.
    using Choose = uint16_t (*)(const std::set<uint16_t>&, std::mt19937&);
    struct Run {
        const char* name;
        uint16_t start;
        int live;
        Choose choose;
    };
    const Run runs[] = {
        {"oldest first (status registrations undone in turn)", 1, 400,
         [](const std::set<uint16_t>& k, std::mt19937&) { return *k.begin(); }},
        {"oldest first across the wrap of the keys", 65000, 400,
         [](const std::set<uint16_t>& k, std::mt19937&) { return *k.begin(); }},
        {"newest first", 1, 400,
         [](const std::set<uint16_t>& k, std::mt19937&) { return *k.rbegin(); }},
        {"any entry", 7, 400,
         [](const std::set<uint16_t>& k, std::mt19937& r) {
             auto it = k.begin();
             std::advance(it, std::uniform_int_distribution<size_t>(0, k.size() - 1)(r));
             return *it;
         }},
    };
    for (const Run& run : runs) {
        qv_reset_tables();
        std::set<uint16_t> keys;
        std::mt19937 random(1);
        uint16_t next = run.start;
        bool filling = true;
        for (int step = 0; step < 6000; ++step) {
            std::string where = std::string(run.name) + ", step " + std::to_string(step + 1);
            if (int(keys.size()) >= run.live)
                filling = false;
            else if (keys.size() <= size_t(run.live) / 4)
                filling = true;
            if (filling) {
                ASSERT_NE(add_session(next, QV_SESSION_KEEP, nullptr, 0), nullptr) << where;
                keys.insert(next++);
            } else {
                uint16_t key = run.choose(keys, random);
                ASSERT_EQ(remove_session(key, 1), 1) << where;
                keys.erase(key);
            }
            ASSERT_TRUE(holds(keys)) << where;
            // The slots freed at the front are used again, not added to.
            ASSERT_LE(session_capacity(), 2 * run.live + 100) << where;
        }
    }
    qv_reset_tables();
}

// The operations of one table, so that the three are tested alike.
struct TableOps {
    const char* name;
    bool (*get)(uint16_t key);
    int (*find_slot)(uint16_t key, int* position);
    int (*grow)();
    void (*print)();
    const char* printed;  // print's output after keys 5, 1, 3 and a grow
};

TEST(Tables, SlotSearchGrowthAndPrintOfEachTable)
{
    const TableOps tables[] = {
        {"session", [](uint16_t k) { return get_session(k) != nullptr; }, find_session_slot,
         grow_session_table, print_session_table,
         "Session table:3\n"
         "  0: cli_ident=1 command=0/0 flags=0000\n"
         "  1: cli_ident=3 command=0/0 flags=0000\n"
         "  2: cli_ident=5 command=0/0 flags=0000\n"},
        {"sentq", [](uint16_t k) { return get_sentq(k) != nullptr; }, find_sentq_slot,
         grow_sentq_table, print_sentq_table,
         "Sentq table:3\n"
         "  0: cli_ident=1 command=0/0 fragments=0 acked=0\n"
         "  1: cli_ident=3 command=0/0 fragments=0 acked=0\n"
         "  2: cli_ident=5 command=0/0 fragments=0 acked=0\n"},
        {"active", [](uint16_t k) { return get_active(k) != nullptr; }, find_active_slot,
         grow_active_table, print_active_table,
         "Active table:3\n"
         "  0: srv_ident=1 cli_ident=0 command=0/0 fragments=0\n"
         "  1: srv_ident=3 cli_ident=0 command=0/0 fragments=0\n"
         "  2: srv_ident=5 cli_ident=0 command=0/0 fragments=0\n"},
    };
    // Slot searches after keys 5, 1, 3: found with the position, or absent
    // with the insertion position.
    struct Search {
        uint16_t key;
        int found, position;
    };
    const Search searches[] = {{1, 1, 0}, {3, 1, 1}, {5, 1, 2}, {0, 0, 0},
                               {2, 0, 1}, {4, 0, 2}, {6, 0, 3}, {65535, 0, 3}};
    for (const TableOps& t : tables) {
        qv_reset_tables();
        int position = -1;
        EXPECT_EQ(t.find_slot(7, &position), 0) << t.name;
        EXPECT_EQ(position, 0) << t.name << ": an empty table inserts at 0";
        for (uint16_t key : {5, 1, 3})
            ASSERT_TRUE(t.get(key)) << t.name << " " << key;
        for (const Search& s : searches) {
            position = -1;
            EXPECT_EQ(t.find_slot(s.key, &position), s.found) << t.name << " " << s.key;
            EXPECT_EQ(position, s.position) << t.name << " " << s.key;
        }
        // Growing keeps the entries and their order.
        ASSERT_EQ(t.grow(), 1) << t.name;
        testing::internal::CaptureStdout();
        t.print();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), t.printed) << t.name;
    }
    qv_reset_tables();
}

TEST(Tables, SessionTableGrowsFiftySlotsAtATime)
{
    qv_reset_tables();
    EXPECT_EQ(session_capacity(), 0);
    for (uint16_t key = 1; key <= 50; ++key)
        ASSERT_NE(get_session(key), nullptr) << key;
    EXPECT_EQ(session_capacity(), 50);
    ASSERT_NE(get_session(51), nullptr);
    EXPECT_EQ(session_capacity(), 100);
    ASSERT_EQ(grow_session_table(), 1);
    EXPECT_EQ(session_capacity(), 150);
    EXPECT_EQ(session_count(), 51);
    qv_reset_tables();
}

}  // namespace
