// Print-server type table: the 24 type names by index. The index is what
// machine mode reports to the device forms; the name is what the printer
// database file and standard output show.
#pragma once

constexpr int kPrintServerTypes = 24;

enum PrintServerType : int {
    PS_UNKNOWN = 0,
    PS_HALVERN = 1,
    PS_HALVERN_JQ = 2,
    PS_HALVERN_JQE = 3,
    PS_HALVERN_JQE_TOLM = 4,
    PS_JETDIRECT = 5,
    PS_JETDIRECT_3PORT = 6,
    PS_HALVERN_TOLM = 7,
    PS_HALVERN_VEXA1 = 8,
    PS_HALVERN_VEXA = 9,
    PS_HALVERN_VEXA3 = 10,
    PS_DVC_INA = 11,
    PS_TEKTRONIX_INA = 12,
    PS_XEROX_INA = 13,
    PS_KYOCERA_INA = 14,
    PS_HALVERN_Q61XX = 15,
    PS_HALVERN_Q64XX = 16,
    PS_HALVERN_W71XX = 17,
    PS_HALVERN_W71XX_3PORT = 18,
    PS_HALVERN_W73XX = 19,
    PS_HALVERN_W73XX_3PORT = 20,
    PS_INTERNAL_ETHERNET = 21,
    PS_VANTREL_Q6100 = 22,
    PS_VANTREL_Q9700K = 23,
};

// The type's name; "UNKNOWN" for an index outside the table.
const char* print_server_type_name(int index);
// The index of a name of the table, or -1.
int print_server_type_index(const char* name);
