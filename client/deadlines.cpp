// The Sentq and Active entries ordered by their soonest armed deadline: one
// binary heap per table, each entry holding its place in it, so that a timer
// pass finds what is due without looking at the entries still waiting.
#include <vector>

#include "client/qv_internal.h"

namespace {

template <typename E>
struct Node {
    time_t due;
    uint16_t key;
    E* entry;
};

template <typename E>
struct DeadlineHeap {
    std::vector<Node<E>> nodes;
};

DeadlineHeap<SentqEntry> sentq_heap;
DeadlineHeap<ActiveEntry> active_heap;
unsigned long visits = 0;
// Set when a deadline was armed sooner than every one queued before it
// (qv_take_sooner_deadline).
bool armed_sooner = false;

time_t sooner(time_t a, time_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return a < b ? a : b;
}

time_t due_of(const SentqEntry* e)
{
    return sooner(sooner(e->ack_deadline, e->command_deadline), e->fin_deadline);
}

time_t due_of(const ActiveEntry* e)
{
    return sooner(e->data_deadline, e->fin_deadline);
}

// The soonest deadline queued in either table, 0 for none.
time_t front_of_both()
{
    return sooner(sentq_heap.nodes.empty() ? 0 : sentq_heap.nodes[0].due,
                  active_heap.nodes.empty() ? 0 : active_heap.nodes[0].due);
}

uint16_t key_of(const SentqEntry* e) { return e->cli_ident; }
uint16_t key_of(const ActiveEntry* e) { return e->srv_ident; }

// Equal deadlines come in the order of the table's keys.
template <typename E>
bool before(const Node<E>& a, const Node<E>& b)
{
    return a.due != b.due ? a.due < b.due : a.key < b.key;
}

template <typename E>
void put(DeadlineHeap<E>& h, size_t place, const Node<E>& n)
{
    h.nodes[place] = n;
    n.entry->deadline_place = (uint32_t)place + 1;
}

template <typename E>
void sift_up(DeadlineHeap<E>& h, size_t place)
{
    Node<E> n = h.nodes[place];
    while (place > 0) {
        size_t parent = (place - 1) / 2;
        if (!before(n, h.nodes[parent]))
            break;
        put(h, place, h.nodes[parent]);
        place = parent;
    }
    put(h, place, n);
}

template <typename E>
void sift_down(DeadlineHeap<E>& h, size_t place)
{
    Node<E> n = h.nodes[place];
    const size_t count = h.nodes.size();
    for (;;) {
        size_t child = 2 * place + 1;
        if (child >= count)
            break;
        if (child + 1 < count && before(h.nodes[child + 1], h.nodes[child]))
            ++child;
        if (!before(h.nodes[child], n))
            break;
        put(h, place, h.nodes[child]);
        place = child;
    }
    put(h, place, n);
}

template <typename E>
void unqueue(DeadlineHeap<E>& h, E* e)
{
    if (e->deadline_place == 0)
        return;
    const size_t place = e->deadline_place - 1;
    e->deadline_place = 0;
    const Node<E> last = h.nodes.back();
    h.nodes.pop_back();
    if (place == h.nodes.size())
        return;
    put(h, place, last);
    sift_up(h, place);
    sift_down(h, last.entry->deadline_place - 1);
}

// Places the entry by its deadlines now: in, out or moved.
template <typename E>
void requeue(DeadlineHeap<E>& h, E* e)
{
    const time_t due = due_of(e);
    if (due == 0) {
        unqueue(h, e);
        return;
    }
    const time_t front = front_of_both();
    if (front == 0 || due < front)
        armed_sooner = true;
    const Node<E> n{due, key_of(e), e};
    if (e->deadline_place == 0) {
        h.nodes.push_back(n);
        sift_up(h, h.nodes.size() - 1);
        return;
    }
    const size_t place = e->deadline_place - 1;
    if (h.nodes[place].due == due && h.nodes[place].key == n.key)
        return;
    put(h, place, n);
    sift_up(h, place);
    sift_down(h, e->deadline_place - 1);
}

template <typename E>
E* soonest(DeadlineHeap<E>& h, time_t* due)
{
    if (h.nodes.empty()) {
        *due = 0;
        return nullptr;
    }
    ++visits;
    *due = h.nodes[0].due;
    return h.nodes[0].entry;
}

}  // namespace

void qv_sentq_deadlines_changed(SentqEntry* e) { requeue(sentq_heap, e); }
void qv_active_deadlines_changed(ActiveEntry* e) { requeue(active_heap, e); }
void qv_sentq_unqueue(SentqEntry* e) { unqueue(sentq_heap, e); }
void qv_active_unqueue(ActiveEntry* e) { unqueue(active_heap, e); }

SentqEntry* qv_sentq_soonest(time_t* due) { return soonest(sentq_heap, due); }
ActiveEntry* qv_active_soonest(time_t* due) { return soonest(active_heap, due); }

bool qv_take_sooner_deadline()
{
    const bool sooner_one = armed_sooner;
    armed_sooner = false;
    return sooner_one;
}

unsigned long qv_deadline_visits()
{
    return visits;
}

size_t qv_queued_deadlines()
{
    return sentq_heap.nodes.size() + active_heap.nodes.size();
}
