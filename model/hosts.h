// Host lookups of the node store: the resolver calls behind
// create_host_record, replaceable by tests.
#pragma once

#include <cstddef>
#include <cstdint>

struct hostent;

// Reverse lookup of an IPv4 address (network order): 0 with its official
// name in name (size bytes, cut to fit), -1 when the address has none. It
// runs on the lookup threads of host_names.h: it must be reentrant.
using HostAddressLookup = int (*)(uint32_t address, char* name, size_t size);

struct HostLookups {
    HostAddressLookup by_address;
    // Forward lookup of a host name; null when unknown.
    struct hostent* (*by_name)(const char* name);
};

// Replaces the lookups; null restores the system resolver. The names
// looked up so far are forgotten.
void set_host_lookups(const HostLookups* lookups);
// The reverse lookup set, or null for the system's, which host_names.h
// makes itself.
HostAddressLookup host_address_lookup();
struct hostent* lookup_host_name(const char* name);
