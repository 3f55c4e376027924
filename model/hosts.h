// Host lookups of the node store: the resolver calls behind
// create_host_record, replaceable by tests.
#pragma once

#include <cstdint>

struct hostent;

struct HostLookups {
    // Reverse lookup of an IPv4 address (network order); null when unknown.
    struct hostent* (*by_address)(uint32_t address);
    // Forward lookup of a host name; null when unknown.
    struct hostent* (*by_name)(const char* name);
};

// Replaces the lookups; null restores the system resolver.
void set_host_lookups(const HostLookups* lookups);
struct hostent* lookup_host_address(uint32_t address);
struct hostent* lookup_host_name(const char* name);
