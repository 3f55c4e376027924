// Print-server type names: catalog messages by type, and the file list's
// own names for the Halvern types 1 to 10.
#include "engine/server_types.h"

#include "runtime/nls.h"

namespace {

// Formats a catalog message into a std::string, passing the argument only when one is given; a
// null text from NLSFormat becomes an empty string, and the text is copied before NLSFree releases
// it.
std::string formatted(int message, const char* argument = nullptr)
{
    char* text = argument ? NLSFormat(message, argument) : NLSFormat(message);
    std::string out = text ? text : "";
    NLSFree(text);
    return out;
}

}  // namespace

std::string printServerTypeName(unsigned type)
{
    // Types 5 and 6 share one message, as do 9 and 10; anything outside 1 to 20, including 0,
    // takes the unknown-adapter message.
    switch (type) {
    case 1: return formatted(msg::GENHalvernHalvernString);
    case 2: return formatted(msg::GENHalvernHalvernJQString);
    case 3: return formatted(msg::GENHalvernHalvernJQeString);
    // Type 4 is the only case whose message takes an argument, the name placed into the catalog
    // text.
    case 4: return formatted(msg::GENHalvernJQeSerialAdapter, "Vantrel Halvern JQe");
    case 5:
    case 6: return formatted(msg::GENJetDirectAdapter);
    case 7: return formatted(msg::GENHalvernHalvernTolmString);
    case 8: return formatted(msg::GENHalvernHalvernVEXA1String);
    case 9:
    case 10: return formatted(msg::GENHalvernHalvernVEXA3String);
    case 11: return formatted(msg::GENDvcNetworkAdapter);
    case 12: return formatted(msg::GENTektronixNetworkAdapter);
    case 13: return formatted(msg::GENXeroxNetworkAdapter);
    case 14: return formatted(msg::GENKyoceraNetworkAdapter);
    case 15: return formatted(msg::GENHalvernQ61Adapter);
    case 16: return formatted(msg::GENHalvernQ64Adapter);
    case 17: return formatted(msg::GENHalvernW71XX1PAR);
    case 18: return formatted(msg::GENHalvernW71XX2PAR1SER);
    case 19: return formatted(msg::GENHalvernW73XX1PAR);
    case 20: return formatted(msg::GENHalvernW73XX2PAR1SER);
    default: return formatted(msg::GENUnknownAdapterType);
    }
}

std::string fileListTypeName(unsigned type)
{
    // Indexed by type, so slot 0 is never read; a null slot (5 and 6) means the file list has no
    // name of its own for that type and takes the catalog's.
    static const char* const own[] = {nullptr,
                                      "Vantrel Halvern",
                                      "Vantrel Halvern JQ",
                                      "Vantrel Halvern JQe",
                                      "Vantrel Halvern JQe",
                                      nullptr,
                                      nullptr,
                                      "Vantrel Halvern Tolm",
                                      "Vantrel Halvern Vexa 1",
                                      "Vantrel Halvern Vexa 3",
                                      "Vantrel Halvern Vexa 3"};
    // Checked first so that a type outside 1 to 20 gives an empty name rather than the catalog's
    // unknown-adapter name.
    if (type < 1 || type > 20)
        return "";
    // The bound of 10 keeps the index inside the 11-entry table: type 7 gives its own name, type 5
    // reaches a null slot and takes printServerTypeName(5), and type 15 goes straight to the
    // catalog.
    if (type <= 10 && own[type])
        return own[type];
    return printServerTypeName(type);
}
