// Built-in defaults of the discovery program: the community names, the
// compiled MIB path, the ports it talks to and the maker's identification
// values that a Halvern print server reports over SNMP.
#pragma once

#include "runtime/settings.h"

namespace lanscout_defaults {

// Community used for both SNMP reads and the server's write access when "-c"
// does not name one: the suite's default community.
constexpr const char* kReadCommunity = runtime_defaults::kDefaultCommunity;
constexpr const char* kWriteCommunity = runtime_defaults::kDefaultCommunity;

// Environment variable that may carry the write community, so that it need
// not appear on the command line (argument vectors are world-readable).
constexpr const char* kWriteCommunityEnv = "LANSCOUT_WRITE_COMMUNITY";
// The same for the read community.
constexpr const char* kReadCommunityEnv = "LANSCOUT_READ_COMMUNITY";

constexpr const char* kCompiledMib = "/etc/corvaned.cmib";

constexpr int kSnmpTimeoutUs = 3000000;
constexpr int kSnmpRetries = 4;
// Probes in flight at most (less four descriptors kept free): a /24 of
// 254 hosts in one wave where the descriptors allow it.
constexpr int kProbeCeiling = 260;

constexpr int kSnmpPort = 161;     // SNMP agent's port
constexpr int kNpaPort = 9300;     // print server's NPA request port
constexpr int kNpaAckPort = 9301;  // where reply datagrams are acknowledged

// Identification values of the maker's print servers, as the adapter's
// opsys.14 object reports them (see data/mib/README.md).
constexpr const char* kIdHalvern = "HAL0001";     // part number: "Halvern"
constexpr const char* kIdHalvernJQ = "HJQ0002";   // code: "Halvern JQ"
constexpr const char* kModelQ9700 = "Q9700";      // model number: "Vantrel Q9700k"

}  // namespace lanscout_defaults
