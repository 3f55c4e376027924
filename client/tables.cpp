// The Session, Sentq and Active tables: sorted arrays of pointers to
// individually allocated entries, keyed by cli_ident (Session, Sentq) or
// srv_ident (Active), searched by halving, grown 50 slots at a time. An
// entry goes in or out by moving the shorter side of the array, so the
// oldest entries leave without moving the rest.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/qv_internal.h"
#include "client/trace.h"

namespace {

// Slots added per reallocation. grow only falls back to this when the free front slots are fewer
// than the entries, or when there are none.
constexpr int GROWTH = 50;

// entries[0..count) are in use, entries[count..capacity) free; the front
// slots before entries are free too (left by entries taken out at the
// front), and the allocation starts at entries - front.
template <typename E>
struct Table {
    int count = 0;
    // Slots from entries to the end of the allocation, used ones included. The whole block holds
    // front + capacity pointers, which is what session_capacity reports.
    int capacity = 0;
    // Rises by one for each take_out in the lower half and falls by one for each open_slot that
    // reuses a front slot. grow sets it to 0 when it hands these slots back to the end.
    int front = 0;
    E** entries = nullptr;
};

Table<SessionEntry> sessions;
Table<SentqEntry> sentq;
Table<ActiveEntry> actives;
// Session entries without QV_SESSION_KEEP, counted as they come and go, so
// that the request window's test costs the same with any number of kept
// sessions (status registrations of a long list).
int unkept_sessions = 0;
// Kept sessions whose end has been asked for.
int ending_sessions = 0;

// calloc'd entries have flags 0, so a fresh session counts as unkept until add_session sets
// QV_SESSION_KEEP.
bool unkept(const SessionEntry* e) { return !(e->flags & QV_SESSION_KEEP); }

uint16_t key_of(const SessionEntry* e) { return e->cli_ident; }
uint16_t key_of(const SentqEntry* e) { return e->cli_ident; }
uint16_t key_of(const ActiveEntry* e) { return e->srv_ident; }
void set_key(SessionEntry* e, uint16_t k) { e->cli_ident = k; }
void set_key(SentqEntry* e, uint16_t k) { e->cli_ident = k; }
void set_key(ActiveEntry* e, uint16_t k) { e->srv_ident = k; }

// Trace listings number positions from 1, the same numbering trace_probe uses for the probed
// middle.
void dump_table(const Table<SessionEntry>& t)
{
    FILE* f = qv_trace();
    std::fputs("| Table: \n", f);
    for (int i = 0; i < t.count; ++i)
        std::fprintf(f, "|Position %d\t--> %04x\n", i + 1, key_of(t.entries[i]));
    std::fputs("------------\n", f);
}

void dump_table(const Table<SentqEntry>& t)
{
    FILE* f = qv_trace();
    std::fputs("| Table: \n", f);
    for (int i = 0; i < t.count; ++i)
        std::fprintf(f, "|Position %d\t--> %04x\n", i + 1, key_of(t.entries[i]));
    std::fputs("------------\n", f);
}

// Active keys print in decimal, while the Session and Sentq listings print four hex digits.
void dump_table(const Table<ActiveEntry>& t)
{
    FILE* f = qv_trace();
    std::fputs("| Table: \n", f);
    for (int i = 0; i < t.count; ++i)
        std::fprintf(f, "|Position %d\t--> %d\n", i + 1, key_of(t.entries[i]));
    std::fputs("------------\n", f);
}

// Prints the command pair of each entry probed during a search, only when table tracing is on.
template <typename E>
void trace_probe(const E* e, int position)
{
    if (qv_tracing(TRACE_TABLES))
        std::fprintf(qv_trace(), "|Position %d\t--> (%02x,%02x)\n", position, e->command,
                     e->sub_command);
}

// Slot search by repeated halving; see find_session_slot.
template <typename E>
int find_slot(const Table<E>& t, uint16_t key, int* position, const char* what)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Looking for client %s %d\n", what, key);
    if (qv_tracing(TRACE_TABLES))
        dump_table(t);
    if (t.count == 0) {
        *position = 0;
        return 0;
    }
    // Bounds are 1-based positions into entries, so the slot read is middle - 1. The result is 1
    // with the index of the match, or 0 with the index where the key would go to keep the order.
    int low = 1, high = t.count;
    for (;;) {
        int middle = (low + high) / 2;
        const E* e = t.entries[middle - 1];
        trace_probe(e, middle);
        int c = compare_ident(key, key_of(e));
        if (c == 0) {
            *position = middle - 1;
            return 1;
        }
        // With one candidate left and no match, the key goes before or after it. With keys 10, 20,
        // 30 and key 25, middle goes 2 then 3; 25 < 30 at low = high = 3 gives insertion index 2,
        // between 20 and 30.
        if (low >= high) {
            *position = c < 0 ? middle - 1 : middle;
            return 0;
        }
        // With low = 1 and high = 2 the middle is 1. If the key is below that entry, high would
        // drop to 0, under low, so the slot before it is answered here.
        if (low == middle && c < 0) {
            *position = middle - 1;
            return 0;
        }
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
}

// Room for one more entry at the end: the free front slots when they are
// as many as the entries (moving these costs no more than the removals that
// freed them), else 50 more slots.
template <typename E>
int grow(Table<E>& t)
{
    // Real start of the allocation; entries sits front slots into it.
    E** base = t.entries - t.front;
    // Reuse instead of realloc. With front 30, count 20 and capacity 20, the 20 pointers move to
    // the start, the vacated tail is zeroed, and capacity becomes 50 with front 0.
    if (t.front > 0 && t.front >= t.count) {
        std::memmove(base, t.entries, sizeof(E*) * t.count);
        std::memset(base + t.count, 0, sizeof(E*) * t.front);
        t.entries = base;
        t.capacity += t.front;
        t.front = 0;
        return 1;
    }
    // The new size is all current slots plus 50. realloc may move the pointer array but not the
    // entries, so entry pointers handed out earlier stay valid while pointers into the old array
    // do not.
    int slots = t.front + t.capacity + GROWTH;
    E** bigger = (E**)std::realloc(base, sizeof(E*) * slots);
    // On failure the old block and every field are left untouched, so the table stays usable.
    if (bigger == nullptr)
        return 0;
    // Only the 50 new slots at the end are zeroed; entries keeps its offset of front into the new
    // block.
    std::memset(bigger + t.front + t.capacity, 0, sizeof(E*) * GROWTH);
    t.entries = bigger + t.front;
    t.capacity += GROWTH;
    return 1;
}

// Opens the slot at position for a new entry.
template <typename E>
int open_slot(Table<E>& t, int position)
{
    // An insertion in the lower half with a free front slot moves the position entries before it
    // one slot down, instead of moving the tail up. With count 0 the test fails, because 0 < 0 is
    // false.
    if (t.front > 0 && position < t.count / 2) {
        --t.entries;
        --t.front;
        ++t.capacity;
        // Afterwards entries[position] still holds a copy of its neighbour, so the caller must
        // store the new pointer there.
        std::memmove(t.entries, t.entries + 1, sizeof(E*) * position);
    } else {
        // The array grows only when the end is full; a failed grow leaves count and the array
        // unchanged.
        if (t.count == t.capacity && !grow(t))
            return 0;
        std::memmove(t.entries + position + 1, t.entries + position,
                     sizeof(E*) * (t.count - position));
    }
    t.count++;
    return 1;
}

// Find or create. An existing entry is returned as it is, a new one is zeroed with only its key
// set, and null comes back when either allocation fails, with the table unchanged.
template <typename E>
E* get_entry(Table<E>& t, uint16_t key, const char* what)
{
    int position;
    if (find_slot(t, key, &position, what))
        return t.entries[position];
    E* e = (E*)std::calloc(1, sizeof(E));
    if (e == nullptr)
        return nullptr;
    // The position from find_slot is still right here, because nothing touched the table between
    // the search and the insertion.
    if (!open_slot(t, position)) {
        std::free(e);
        return nullptr;
    }
    set_key(e, key);
    t.entries[position] = e;
    return e;
}

template <typename E>
E* find_entry(Table<E>& t, uint16_t key, const char* what)
{
    int position;
    return find_slot(t, key, &position, what) ? t.entries[position] : nullptr;
}

// The same without trace lines (the library's own upkeep).
template <typename E>
E* find_quietly(Table<E>& t, uint16_t key)
{
    // Same halving as find_slot, but with 0-based bounds, no trace output and no insertion
    // position.
    int low = 0, high = t.count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int c = compare_ident(key, key_of(t.entries[middle]));
        if (c == 0)
            return t.entries[middle];
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}

// Only the pointer is removed; the caller frees or keeps the entry. With count 10 and position 3,
// the three earlier pointers move up one slot and the first slot becomes a free front slot.
template <typename E>
void take_out(Table<E>& t, int position)
{
    if (position < t.count / 2) {
        std::memmove(t.entries + 1, t.entries, sizeof(E*) * position);
        t.entries[0] = nullptr;
        ++t.entries;
        ++t.front;
        --t.capacity;
        t.count--;
        return;
    }
    // Upper-half removal closes the gap from above and nulls the slot freed at the end.
    std::memmove(t.entries + position, t.entries + position + 1,
                 sizeof(E*) * (t.count - position - 1));
    t.count--;
    t.entries[t.count] = nullptr;
}

// Frees the pointer array only, from its real start, so the entries must already be gone. The
// table returns to count 0, capacity 0, front 0 and a null array.
template <typename E>
void release(Table<E>& t)
{
    std::free(t.entries - t.front);
    t = Table<E>();
}

}  // namespace

// Plain numeric order of the 16-bit numbers, giving -1, 0 or 1.
int compare_ident(uint16_t a, uint16_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int find_session_slot(uint16_t key, int* position) { return find_slot(sessions, key, position, "session"); }
int find_sentq_slot(uint16_t key, int* position) { return find_slot(sentq, key, position, "sentq"); }
int find_active_slot(uint16_t key, int* position) { return find_slot(actives, key, position, "active"); }
int grow_session_table() { return grow(sessions); }
int grow_sentq_table() { return grow(sentq); }
int grow_active_table() { return grow(actives); }
// A change in count is the only sign that get_entry created the entry rather than found it.
SessionEntry* get_session(uint16_t key)
{
    int before = sessions.count;
    SessionEntry* e = get_entry(sessions, key, "session");
    // A new entry starts with no flags.
    if (e && sessions.count != before)
        ++unkept_sessions;
    return e;
}

SentqEntry* get_sentq(uint16_t key) { return get_entry(sentq, key, "sentq"); }
ActiveEntry* get_active(uint16_t key) { return get_entry(actives, key, "active"); }

// Finds or creates the entry, then sets its flags, callback and user data. The unkept count drops
// the old flags' share and adds the new one's: a new entry counted as 1 and given QV_SESSION_KEEP
// ends at a net 0.
SessionEntry* add_session(uint16_t key, uint16_t flags, RequestCallback cb, intptr_t user)
{
    SessionEntry* e = get_session(key);
    if (e) {
        unkept_sessions -= unkept(e) ? 1 : 0;
        e->flags = flags;
        unkept_sessions += unkept(e) ? 1 : 0;
        e->callback = cb;
        e->user_data = user;
    }
    return e;
}

SentqEntry* add_sentq(uint16_t key) { return get_sentq(key); }
ActiveEntry* add_active(uint16_t key) { return get_active(key); }

SessionEntry* find_session(uint16_t key)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Find session for %d\n", key);
    return find_entry(sessions, key, "session");
}

SentqEntry* find_sentq(uint16_t key)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Find sentq for %d\n", key);
    return find_entry(sentq, key, "sentq");
}

ActiveEntry* find_active(uint16_t key) { return find_entry(actives, key, "active"); }

// Returns 0 when no entry has the key and 1 otherwise, including when a kept session stays in
// place because force is 0.
int remove_session(uint16_t key, int force)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Remove client session %d.  Force delete = %d\n", key, force);
    int position;
    if (!find_slot(sessions, key, &position, "session"))
        return 0;
    SessionEntry* e = sessions.entries[position];
    if ((e->flags & QV_SESSION_KEEP) && !force)
        return 1;
    unkept_sessions -= unkept(e) ? 1 : 0;
    ending_sessions -= e->ending ? 1 : 0;
    // Read before the free, since the link to the ended registration lives in this entry.
    bool ends = e->ends_set;
    uint16_t ended = e->ends;
    std::free(e);
    take_out(sessions, position);
    qv_ident_released();
    // Its request has ended: the number rests before it serves again.
    qv_rest_ident(key, QV_IDENT_REST_ENDED);
    // An unregistration is over (answered, failed, timed out): so is the
    // session it ended, whatever the server said under that one's number
    // (late reports of it are not delivered).
    SessionEntry* registration = ends ? find_quietly(sessions, ended) : nullptr;
    // The search runs after take_out, on the table without this entry. The forced removal also
    // takes the registration off ending_sessions.
    if (registration && registration->ending)
        remove_session(ended, 1);
    return 1;
}

// Links an unregistration request to the kept registration it ends. Nothing happens unless both
// entries exist and the registration carries QV_SESSION_KEEP. Marking the same registration twice
// counts it once.
void qv_mark_ending(uint16_t registration, uint16_t unregistration)
{
    SessionEntry* kept = find_quietly(sessions, registration);
    SessionEntry* request = find_quietly(sessions, unregistration);
    if (!kept || !request || unkept(kept))
        return;
    if (!kept->ending) {
        kept->ending = 1;
        ++ending_sessions;
    }
    request->ends_set = 1;
    request->ends = registration;
}

// Returns 0 if the key is absent. Otherwise it unqueues the entry, frees its data buffer and the
// entry, closes the gap and reports the released number.
int remove_sentq(uint16_t key)
{
    if (qv_tracing(TRACE_ENTRIES))
        std::fprintf(qv_trace(), "| Remove client sentq %d.\n", key);
    int position;
    if (!find_slot(sentq, key, &position, "sentq"))
        return 0;
    SentqEntry* e = sentq.entries[position];
    qv_sentq_unqueue(e);
    std::free(e->data);
    std::free(e);
    take_out(sentq, position);
    qv_ident_released();
    return 1;
}

int remove_active(uint16_t key)
{
    int position;
    if (!find_slot(actives, key, &position, "active"))
        return 0;
    // Drops the request this reply belongs to, found by the entry's cli_ident. If there is no such
    // Sentq entry, this step does nothing.
    remove_sentq(actives.entries[position]->cli_ident);
    // The Sentq removal does not move the Active table; search again anyway
    // in case a callback changed it.
    if (!find_slot(actives, key, &position, "active"))
        return 0;
    ActiveEntry* e = actives.entries[position];
    qv_active_unqueue(e);
    qv_reply_closed(key);
    free_data_blocks(&e->data);
    std::free(e);
    take_out(actives, position);
    return 1;
}

void print_session_table()
{
    std::printf("Session table:%d\n", sessions.count);
    for (int i = 0; i < sessions.count; ++i) {
        const SessionEntry* e = sessions.entries[i];
        std::printf("  %d: cli_ident=%u command=%u/%u flags=%04x\n", i, e->cli_ident, e->command,
                    e->sub_command, e->flags);
    }
}

void print_sentq_table()
{
    std::printf("Sentq table:%d\n", sentq.count);
    for (int i = 0; i < sentq.count; ++i) {
        const SentqEntry* e = sentq.entries[i];
        std::printf("  %d: cli_ident=%u command=%u/%u fragments=%u acked=%u\n", i, e->cli_ident,
                    e->command, e->sub_command, e->fragment_count, e->acked_count);
    }
}

void print_active_table()
{
    std::printf("Active table:%d\n", actives.count);
    for (int i = 0; i < actives.count; ++i) {
        const ActiveEntry* e = actives.entries[i];
        std::printf("  %d: srv_ident=%u cli_ident=%u command=%u/%u fragments=%u\n", i,
                    e->srv_ident, e->cli_ident, e->command, e->sub_command, e->fragment_count);
    }
}

// Sessions without QV_SESSION_KEEP, read from the running counter rather than found by a scan.
int unanswered_requests()
{
    return unkept_sessions;
}

// Kept sessions not yet being ended. With 10 held, 3 unkept and 2 ending, this gives 5.
int qv_kept_sessions()
{
    return sessions.count - unkept_sessions - ending_sessions;
}

ActiveEntry* qv_find_active_quietly(uint16_t key)
{
    return find_quietly(actives, key);
}

int qv_requests_in_flight()
{
    return sentq.count;
}

int qv_ending_sessions()
{
    return ending_sessions;
}

int qv_held_sessions()
{
    return sessions.count;
}

// Room needs all three: fewer kept sessions than one limit, fewer held sessions than the other,
// and a free client number.
bool qv_room_for_registration()
{
    return qv_kept_sessions() < QV_MOST_KEPT_SESSIONS && sessions.count < QV_MOST_HELD_SESSIONS &&
           qv_cli_ident_free();
}

int sentq_count() { return sentq.count; }
int session_count() { return sessions.count; }
int active_count() { return actives.count; }
int session_capacity() { return sessions.front + sessions.capacity; }

// -1 lies outside the 16-bit key range, so it marks a position past the end.
int session_key_at(int position)
{
    return position >= 0 && position < sessions.count ? key_of(sessions.entries[position]) : -1;
}

// Entries by position.
SentqEntry* sentq_at(int position) { return position < sentq.count ? sentq.entries[position] : nullptr; }
ActiveEntry* active_at(int position) { return position < actives.count ? actives.entries[position] : nullptr; }

// Sessions go first and with force, so kept ones are removed too; a removal that also takes its
// registration just ends the loop sooner. Actives go before Sentq because each Active removal
// takes its Sentq entry with it.
void qv_reset_tables()
{
    while (sessions.count)
        remove_session(key_of(sessions.entries[0]), 1);
    while (actives.count)
        remove_active(key_of(actives.entries[0]));
    while (sentq.count)
        remove_sentq(key_of(sentq.entries[0]));
    release(sessions);
    // Set to 0 after the array is freed, so the counters start level with the empty tables.
    unkept_sessions = 0;
    ending_sessions = 0;
    release(sentq);
    release(actives);
    qv_reset_held_replies();
}

// Takes the entry out and unqueues it without freeing it; the caller then owns it. Returns null if
// the key is absent.
SentqEntry* detach_sentq(uint16_t key)
{
    int position;
    if (!find_slot(sentq, key, &position, "sentq"))
        return nullptr;
    SentqEntry* e = sentq.entries[position];
    qv_sentq_unqueue(e);
    take_out(sentq, position);
    qv_ident_released();
    return e;
}

// Like detach_sentq, except that the related Sentq entry stays in its table and the reply for key
// is closed.
ActiveEntry* detach_active(uint16_t key)
{
    int position;
    if (!find_slot(actives, key, &position, "active"))
        return nullptr;
    ActiveEntry* e = actives.entries[position];
    qv_active_unqueue(e);
    qv_reply_closed(key);
    take_out(actives, position);
    return e;
}

// Null is accepted and does nothing. Otherwise the data buffer and the entry are freed.
void free_sentq_entry(SentqEntry* entry)
{
    if (entry) {
        qv_sentq_unqueue(entry);
        std::free(entry->data);
        std::free(entry);
    }
}

void free_active_entry(ActiveEntry* entry)
{
    if (entry) {
        qv_active_unqueue(entry);
        free_data_blocks(&entry->data);
        std::free(entry);
    }
}

// Only Session and Sentq are searched, the two tables keyed by client number; the server numbers
// in the Active table are not checked.
bool qv_ident_in_use(uint16_t key)
{
    // Silent searches: this runs for every request and must not add lines
    // to the table trace.
    auto present = [key](auto& t) {
        int low = 0, high = t.count - 1;
        while (low <= high) {
            int middle = (low + high) / 2;
            int c = compare_ident(key, key_of(t.entries[middle]));
            if (c == 0)
                return true;
            if (c < 0)
                high = middle - 1;
            else
                low = middle + 1;
        }
        return false;
    };
    // The lambda takes each table type in turn through auto, so one body serves both tables.
    return present(sessions) || present(sentq);
}
