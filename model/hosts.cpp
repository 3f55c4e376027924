// Resolver calls behind create_host_record, replaceable by tests.
#include "model/hosts.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "model/host_names.h"

namespace {

int systemByAddress(uint32_t address, char* name, size_t size)
{
    std::vector<char> buffer(1024);
    struct hostent entry;
    struct hostent* found = nullptr;
    int error = 0;
    while (gethostbyaddr_r(&address, sizeof address, AF_INET, &entry, buffer.data(),
                           buffer.size(), &found, &error) == ERANGE &&
           buffer.size() < 65536)
        buffer.resize(buffer.size() * 2);
    if (found == nullptr || found->h_name == nullptr)
        return -1;
    std::snprintf(name, size, "%s", found->h_name);
    return 0;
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
