// Reverse lookups of IPv4 addresses: each address looked up once per run,
// the lookups of a list under way together (a name server asked at the
// pace of its answers), so that a resolver that answers late or never
// holds nobody up for long. A lookup is waited for until its deadline: the
// site's wait for a name (resolv.conf's time-out times its attempts, see
// host_name_wait) from when its query went out (where the system's
// blocking lookup serves, from when it was asked), and at most
// kHostListWait from when it was asked; an address whose name has not come by then has none for the rest
// of the run, as one the resolver does not know, so that every record made
// of it carries the same name.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/outside_text.h"

// How long the lookups of a list are waited for at most, from when they
// were asked (a name server that answers a few a second).
constexpr std::chrono::seconds kHostListWait{60};
// The site's wait for a name, as glibc's resolver waits: resolv.conf's
// time-out ("options timeout:", or RES_OPTIONS; 5 s by default, 1 to 30 s)
// for each of its name servers in turn (the later ones' shares as glibc
// computes them), times its attempts (2 by default): 10 s by default.
std::chrono::milliseconds host_name_wait();

// Starts the lookups of the addresses (network order) not asked for yet,
// and returns at once.
void start_host_lookups(const uint32_t* addresses, size_t count);
// The name of an address, asked for first when it was not: waits until its
// lookup ends or its deadline passes. False when it has no name in time.
// The name is the name service's: outside text.
bool host_name_of(uint32_t address, OutsideText* name);
// The lookups neither answered nor given up yet (one whose deadline passed
// may count until a wait for it gives it up); never waits.
size_t host_lookups_under_way();
// The deadline of an address's lookup (now for one never asked for).
std::chrono::steady_clock::time_point host_lookup_deadline(uint32_t address);
// A descriptor that turns readable when the last lookup under way ends
// while it is watched (watch_host_lookups), for waits that watch other
// descriptors too; host_lookups_under_way empties it.
int host_lookup_descriptor();
void watch_host_lookups(bool watch);
// Forgets every name; lookups under way end unheeded.
void forget_host_names();
// Tests: the wait for a name of the lookups asked for from now on
// (negative: the site's again; a resolver's thread already running keeps
// its own), and the bound of a list's lookups (negative: kHostListWait).
void set_host_name_wait(std::chrono::milliseconds wait);
void set_host_list_wait(std::chrono::milliseconds wait);
