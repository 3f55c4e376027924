// Search list: sorted insertion without overlaps, and the address iterator.
#include "discovery/search_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <arpa/inet.h>
#include <string>
#include <vector>

namespace {

// A closed interval from first to last in numeric order; the kind is only recorded.
struct SearchEntry {
    SearchKind kind;
    Ipv4 first;
    Ipv4 last;
};

struct IteratorState {
    int entry = -1;       // index of the current entry; -1 before the first call
    Ipv4 current = 0;
    bool left = true;
};

// Kept sorted by first address with no two intervals sharing an address.
std::vector<SearchEntry> entries;
IteratorState state;
// The iterator as it was before the last search_next_address; only that one step can be given
// back.
IteratorState saved;

int insert_entry(SearchKind kind, Ipv4 first, Ipv4 last)
{
    // The scan stops at the first entry wholly after the new one. Example: with 10–20 and 30–40,
    // adding 22–25 goes in at index 1; adding 18–22 overlaps and returns -1 with no change.
    size_t i = 0;
    for (; i < entries.size(); ++i) {
        const SearchEntry& e = entries[i];
        if (last < e.first)
            break;                      // wholly before: goes in front
        if (first > e.last)
            continue;                   // wholly after: go on
        return -1;                      // they share an address
    }
    // A failed allocation prints the message and ends the program.
    try {
        entries.insert(entries.begin() + static_cast<long>(i), SearchEntry{kind, first, last});
    } catch (...) {
        std::fputs("Could not malloc memory\n", stdout);
        std::exit(-1);
    }
    return 0;
}

int parse_octet(const char*& p, unsigned* out)
{
    // At least one digit and at most three, with a value up to 255: "256" and "0001" fail, "007"
    // gives 7.
    if (*p < '0' || *p > '9')
        return -1;
    unsigned v = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<unsigned>(*p - '0');
        if (++digits > 3 || v > 255)
            return -1;
        ++p;
    }
    *out = v;
    return 0;
}

}  // namespace

int parse_dotted(const char* text, Ipv4* out)
{
    if (text == nullptr)
        return -1;
    const char* p = text;
    Ipv4 a = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned o;
        if (parse_octet(p, &o) != 0)
            return -1;
        a = (a << 8) | o;
        if (i < 3) {
            if (*p != '.')
                return -1;
            ++p;
        }
    }
    // Any text after the fourth octet makes it fail.
    if (*p != '\0')
        return -1;
    *out = a;
    return 0;
}

int host_address(const char* text, Ipv4* out)
{
    if (parse_dotted(text, out) == 0)
        return 0;
    // Only IPv4 results are asked for; the first result is used and turned into host order.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &res) != 0 || res == nullptr)
        return -1;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
    *out = ntohl(sin->sin_addr.s_addr);
    freeaddrinfo(res);
    return 0;
}

int parse_range(const char* text, Ipv4* first, Ipv4* last)
{
    const char* dash = std::strchr(text, '-');
    if (dash == nullptr)
        return -1;
    std::string a(text, static_cast<size_t>(dash - text));
    if (parse_dotted(a.c_str(), first) != 0 || parse_dotted(dash + 1, last) != 0)
        return -1;
    return 0;
}

void network_interval(Ipv4 net, Ipv4* first, Ipv4* last)
{
    Ipv4 f = net, l = net;
    for (int shift = 0; shift < 32; shift += 8) {
        if (((net >> shift) & 0xff) != 0)
            break;
        f |= 1u << shift;
        l |= 254u << shift;
    }
    *first = f;
    *last = l;
}

Ipv4 next_ipv4(Ipv4 a)
{
    for (int shift = 0; shift < 32; shift += 8) {
        unsigned o = ((a >> shift) + 1) & 0xff;
        a &= ~(0xffu << shift);
        if (o == 255) {
            a |= 1u << shift;           // 255 is skipped: 1, and carry
            continue;
        }
        a |= o << shift;
        break;
    }
    return a;
}

void format_dotted(Ipv4 a, char* buf)
{
    std::snprintf(buf, 16, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xff, (a >> 8) & 0xff, a & 0xff);
}

int search_add_host(Ipv4 a)
{
    return insert_entry(SEARCH_HOST, a, a);
}

int search_add_network(Ipv4 net)
{
    Ipv4 first, last;
    network_interval(net, &first, &last);
    return insert_entry(SEARCH_NETWORK, first, last);
}

int search_add_range(Ipv4 first, Ipv4 last)
{
    return insert_entry(SEARCH_RANGE, first, last);
}

int search_next_address(char* text)
{
    // Once left is false every call gives -1 until search_reset.
    if (!state.left || entries.empty())
        return -1;
    // Saved before any change, so search_take_back hands out this same address again.
    saved = state;
    if (state.entry < 0) {
        state.entry = 0;
        state.current = entries[0].first;
    } else {
        Ipv4 a = next_ipv4(state.current);
        const SearchEntry& e = entries[static_cast<size_t>(state.entry)];
        // The walk stays in the entry while the next address is inside it; otherwise it moves to
        // the first address of the next entry.
        if (a >= e.first && a <= e.last) {
            state.current = a;
        } else {
            if (static_cast<size_t>(state.entry) + 1 >= entries.size()) {
                // Past the last entry: search_addresses_left now reports false.
                state.left = false;
                return -1;
            }
            ++state.entry;
            state.current = entries[static_cast<size_t>(state.entry)].first;
        }
    }
    format_dotted(state.current, text);
    return 0;
}

void search_take_back()
{
    // Calling it twice in a row has the same effect as calling it once.
    state = saved;
}

bool search_addresses_left()
{
    return state.left;
}

void search_clear_addresses_left()
{
    state.left = false;
}

void search_reset()
{
    entries.clear();
    // Back to the state before the first call: entry -1 and addresses left.
    state = IteratorState{};
    saved = IteratorState{};
}
