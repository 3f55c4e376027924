// Search list of the discovery program: the hosts, networks and address
// ranges to probe, kept as sorted, non-overlapping address intervals, and the
// iterator that walks them one dotted address at a time.
#pragma once

#include <cstdint>

enum SearchKind : uint8_t { SEARCH_HOST = 1, SEARCH_NETWORK = 2, SEARCH_RANGE = 3 };

// Addresses are held as 32-bit numbers whose most significant byte is the
// first octet, so they compare octet by octet from the left.
using Ipv4 = uint32_t;

// The dotted address "a.b.c.d" (four decimal octets); -1 when it is not one.
int parse_dotted(const char* text, Ipv4* out);
// A dotted address, or the first IPv4 address the host database gives for
// the name; -1 when it does not resolve.
int host_address(const char* text, Ipv4* out);
// "first-last": two dotted addresses split at the first "-"; -1 otherwise.
int parse_range(const char* text, Ipv4* first, Ipv4* last);
// The interval a network address stands for: trailing zero octets become 1
// in the first address and 254 in the last.
void network_interval(Ipv4 net, Ipv4* first, Ipv4* last);
// The next address of the walk: the last octet plus one, where 255 becomes 1
// and carries into the octet before it.
Ipv4 next_ipv4(Ipv4 a);
void format_dotted(Ipv4 a, char* buf);  // buf of at least 16 bytes

// 0, or -1 when the new entry shares an address with an existing one.
int search_add_host(Ipv4 a);
int search_add_network(Ipv4 net);
int search_add_range(Ipv4 first, Ipv4 last);

// 0 and the next dotted address in text (16 bytes), or -1 when none is left.
int search_next_address(char* text);
// Gives back the address handed out by the last search_next_address.
void search_take_back();
bool search_addresses_left();
void search_clear_addresses_left();

// Empties the list and resets the iterator (for tests).
void search_reset();
