// The table behind host_names.h, shared by its two ways of looking names
// up: the asynchronous resolver (the lookups of a list on one thread,
// host_names_async.cpp) and threads over a blocking lookup
// (the system's, or a test's; host_names_threads.cpp).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "model/hosts.h"

namespace host_names {

// Blocking lookups at once on the threads: each may hold a socket of its
// own (and the hosts file while it reads it), so that these stay a small
// part of the usual limit of 1,024 descriptors. Addresses beyond wait
// their turn, their deadlines counted from when they were asked for.
constexpr int kMostWorkers = 128;

using Clock = std::chrono::steady_clock;

enum class Lookup { Queued, Running, Named, Unnamed, GivenUp };

struct Entry {
    Lookup state = Lookup::Queued;
    std::string name;
    Clock::time_point deadline;
};

// Where a name is taken from: which of the hosts file and the name servers
// answers it, as the system's configuration says (host_names_system.cpp).
struct Source {
    // The asynchronous resolver's order of "f" (the hosts file) and "b"
    // (the name servers); empty: the threads over lookup.
    std::string order;
    HostAddressLookup lookup = nullptr;
    // The hosts file of the asynchronous resolver.
    std::string hostsFile = "/etc/hosts";
    // Tests: the name servers it asks ("address:port,..."), instead of
    // those of resolv.conf.
    std::string servers;
    // Tests: run by the asynchronous resolver's thread, with the lock held,
    // once it has taken the addresses asked for and before it gives up
    // those past their deadline (a stall of a busy machine).
    void (*afterTaking)() = nullptr;
};

// What the system's resolver configuration says of each query, as glibc
// reads resolv.conf: how long a query to the first name server is waited
// for (5 s by default, from 1 to 30 s), how many rounds of the servers
// are asked at most (2 by default, up to 5), how many servers there are
// (up to 3) and whether each name begins with the next in turn.
struct ResolverOptions {
    std::chrono::seconds timeout{5};
    int attempts = 2;
    size_t servers = 1;
    bool rotate = false;
};

// One generation of names (set_host_lookups starts a new one); the threads
// that look names up keep theirs alive for as long as they run.
struct Table {
    std::mutex lock;
    std::condition_variable ended;
    std::unordered_map<uint32_t, Entry> entries;
    std::deque<uint32_t> queue;  // asked for, not taken by a lookup yet
    size_t open = 0;             // lookups neither over nor given up
    int waiting = 0;             // callers waiting for a lookup to end
    Source source;
    // The wait for a name (host_name_wait), from when its query goes out;
    // whether a test gave it; the resolver's configuration it is made of.
    std::chrono::milliseconds wait{0};
    bool waitGiven = false;
    ResolverOptions options;
    // The threads over a blocking lookup.
    int workers = 0;
    int busy = 0;  // workers in a lookup
    // The asynchronous resolver's thread: running, and its wake-up
    // descriptor while it runs.
    bool driving = false;
    int driverWake = -1;
};

bool over(const Entry& e);
// Marks a lookup over (one of Named, Unnamed, GivenUp) and wakes the waits.
void finish(Table& t, Entry& e, Lookup state);
// Takes the next queued address whose deadline has not passed (one that
// has is given up unasked); false when none is left. With the lock held.
bool takeNext(Table& t, uint32_t* address);
// Stores the end of a running lookup: its name when it has one (found is
// 0) that came by its deadline and is fit to show (nameFit), else none;
// wakes the waits. With the lock held.
void answer(Table& t, uint32_t address, int found, const char* name, bool fromNameServer);

// The threads over source.lookup: start more of them for the queued
// addresses (with the lock held); without any, the waiting caller looks
// its address up itself (hostNameNow).
void startWorkers(Table& t, const std::shared_ptr<Table>& self);
void hostNameNow(Table& t, std::unique_lock<std::mutex>& held, uint32_t address);
// The asynchronous resolver: starts its thread or wakes it for the queued
// addresses (with the lock held). Where no thread can start, the table
// turns to threads over the system's blocking lookup.
void startDriver(Table& t, const std::shared_ptr<Table>& self);
// Starts a thread that runs body with every signal blocked (they go to
// the main thread); false when none could start.
bool startThread(void (*body)(const std::shared_ptr<Table>&), const std::shared_ptr<Table>& t,
                 size_t stack);

// Tests: the source of the names asked for from now on (the names found
// so far are forgotten); null: the system's or the one of hosts.h again.
void useSource(const Source* source);
// Tests: whether the asynchronous resolver's thread runs.
bool driverRunning();

// The system's configuration (host_names_system.cpp).
// The source of the system's names: the asynchronous resolver when the
// hosts line of nsswitch.conf names the hosts file and DNS alone, else
// threads over the system's blocking lookup.
Source systemSource();
// The order of the asynchronous resolver for a hosts line ("files dns"
// gives "fb"); empty when the line names another source or an action.
std::string asyncOrder(const std::string& hostsLine);
ResolverOptions resolverOptions();
// The system's blocking reverse lookup (as HostAddressLookup).
int systemLookup(uint32_t address, char* name, size_t size);
// Whether a name found is shown: never an empty one or one that begins
// with a dot; one from a name server only when it is a host name: labels
// of letters, digits, '-' and '_' (the first not beginning with '-'), at
// most 63 characters each, joined by single dots (a dot at the end
// allowed), at most 253 characters in all. The system's blocking lookup
// checks its name servers' names so itself.
bool nameFit(const char* name, bool fromNameServer);

}  // namespace host_names
