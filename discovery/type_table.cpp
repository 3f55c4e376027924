// Print-server type table.
#include "discovery/type_table.h"

#include <cstring>

namespace {

// Entries must stay in the order of PrintServerType, because the index and the name are looked up
// both ways.
const char* const kTypeNames[kPrintServerTypes] = {
    "UNKNOWN",
    "Halvern",
    "Halvern JQ",
    "Halvern JQe",
    "Halvern JQe/Tolm",
    "JetDirect",
    "JetDirect 3 port",
    "Halvern Tolm",
    "Halvern Vexa 1",
    "Halvern Vexa",
    "Halvern Vexa 3",
    "DVC INA",
    "Tektronix INA",
    "Xerox INA",
    "Kyocera INA",
    "Halvern Q61Xx",
    "Halvern Q64Xx",
    "Halvern W71Xx",
    "Halvern W71Xx 3 Port",
    "Halvern W73Xx",
    "Halvern W73Xx 3 Port",
    "Internal Ethernet",
    "Vantrel Q6100 Series",
    "Vantrel Q9700k",
};

}  // namespace

const char* print_server_type_name(int index)
{
    // An index such as -1 or 24 falls back to "UNKNOWN" instead of reading past the array.
    if (index < 0 || index >= kPrintServerTypes)
        return kTypeNames[0];
    return kTypeNames[index];
}

int print_server_type_index(const char* name)
{
    if (name == nullptr)
        return -1;
    // Exact, case-sensitive match: "UNKNOWN" gives 0, but "unknown" gives -1.
    for (int i = 0; i < kPrintServerTypes; ++i)
        if (std::strcmp(kTypeNames[i], name) == 0)
            return i;
    return -1;
}
