// Resolver calls behind create_host_record, replaceable by tests.
#include "model/hosts.h"

#include <netdb.h>
#include <sys/socket.h>

namespace {

struct hostent* systemByAddress(uint32_t address)
{
    return gethostbyaddr(&address, sizeof address, AF_INET);
}

struct hostent* systemByName(const char* name)
{
    return gethostbyname(name);
}

HostLookups current = {systemByAddress, systemByName};

}  // namespace

void set_host_lookups(const HostLookups* lookups)
{
    if (lookups)
        current = *lookups;
    else
        current = {systemByAddress, systemByName};
}

struct hostent* lookup_host_address(uint32_t address)
{
    return current.by_address(address);
}

struct hostent* lookup_host_name(const char* name)
{
    return current.by_name(name);
}
