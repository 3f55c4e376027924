// Resolver calls behind create_host_record, replaceable by tests.
#include "model/hosts.h"

#include <netdb.h>

#include "model/host_names.h"

namespace {

struct hostent* systemByName(const char* name)
{
    return gethostbyname(name);
}

// A null by_address: the system's reverse lookups (host_names.h).
HostLookups current = {nullptr, systemByName};

}  // namespace

void set_host_lookups(const HostLookups* lookups)
{
    if (lookups)
        current = *lookups;
    else
        current = {nullptr, systemByName};
    forget_host_names();
}

HostAddressLookup host_address_lookup()
{
    return current.by_address;
}

struct hostent* lookup_host_name(const char* name)
{
    return current.by_name(name);
}
