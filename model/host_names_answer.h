// A reverse query to the name servers and what its end says: the name it
// asks for, what kind of end it had, and the name its answer gives (c-ares
// reads the answer's PTR records; of several it takes the last).
#pragma once

#include <cstdint>
#include <string>

namespace host_names {

// The name a reverse query asks for: the address's bytes backwards under
// "in-addr.arpa" (10.1.2.3 -> "3.2.1.10.in-addr.arpa").
std::string reverseQueryName(uint32_t address);

enum class QueryEnd {
    Answered,   // a name server answered (with a name or without one)
    ServerFailed,  // it answered that it could not (SERVFAIL, REFUSED, NOTIMP)
    Failed,     // it could not be asked: refused, unreachable, no memory
    TimedOut,   // no answer within c-ares's time-out
    Cancelled,  // the channel ended
};
// What a query's end status (an ARES_* code) says.
QueryEnd queryEnd(int status);
// The name the answer data of a query for the address gives, when its
// status says it answered with records; false when it gives none.
bool answerName(int status, const unsigned char* answer, int length, uint32_t address,
                std::string* name);

}  // namespace host_names
