// Reverse queries: their name, and the reading of their end and answer
// (see host_names_answer.h). The answer's layout is DNS's (RFC 1035),
// read by c-ares's ares_parse_ptr_reply, which checks every length.
#include "model/host_names_answer.h"

#include <ares.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>

namespace host_names {

std::string reverseQueryName(uint32_t address)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    char name[32];
    std::snprintf(name, sizeof name, "%u.%u.%u.%u.in-addr.arpa", b[3], b[2], b[1], b[0]);
    return name;
}

QueryEnd queryEnd(int status)
{
    switch (status) {
    case ARES_ETIMEOUT:
        return QueryEnd::TimedOut;
    case ARES_ECANCELLED:
    case ARES_EDESTRUCTION:
        return QueryEnd::Cancelled;
    // What c-ares ends a query with when no datagram could go out or the
    // name server's host refused it (and nothing came back).
    case ARES_ECONNREFUSED:
    case ARES_ENOMEM:
        return QueryEnd::Failed;
    case ARES_ESERVFAIL:
    case ARES_EREFUSED:
    case ARES_ENOTIMP:
        return QueryEnd::ServerFailed;
    default:
        return QueryEnd::Answered;
    }
}

bool answerName(int status, const unsigned char* answer, int length, uint32_t address,
                std::string* name)
{
    if (status != ARES_SUCCESS || answer == nullptr || length <= 0)
        return false;
    struct hostent* host = nullptr;
    if (ares_parse_ptr_reply(answer, length, &address, sizeof address, AF_INET, &host) !=
        ARES_SUCCESS)
        return false;
    std::unique_ptr<struct hostent, void (*)(struct hostent*)> owned(host, ares_free_hostent);
    if (host == nullptr || host->h_name == nullptr)
        return false;
    *name = host->h_name;
    return true;
}

}  // namespace host_names
