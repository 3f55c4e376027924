// The search of Find Printer: the key of an IP address typed in four parts
// and the printer on view that the key names.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "model/printer_records.h"
#include "runtime/file_utils.h"
#include "xui/printer/find_printer.h"

IpKeyFault ip_search_key(const std::array<std::string, 4>& parts, std::string* key)
{
    IpKeyFault result = IpKeyFault::Valid;
    key->clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i)
            *key += ".";
        *key += part;
        bool digits = !part.empty();
        for (char c : part)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits)
            result = IpKeyFault::NotDigits;
        else if (result == IpKeyFault::Valid && std::stoi(part.substr(0, 4)) > 255)
            result = IpKeyFault::AboveByte;
    }
    return result;
}

NodePtr* find_printer_match(NodeList* printers, const char* key, char port)
{
    if (!printers || !key)
        return nullptr;
    // The key is resolved once; a name that does not resolve matches by
    // nick name alone.
    std::string keyAddress;
    if (*key)
        if (const char* dotted = host_to_dotted_address(key))
            keyAddress = dotted;
    for (int i = 0; i <= printers->last; ++i) {
        const PrinterNode* p = printer_of(printers->items[i]);
        if (!p || !p->info)
            continue;
        const unsigned char* a = get_printer_address(&p->info->address);
        char address[32];
        std::snprintf(address, sizeof address, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        const char* name = get_printer_name(p).bytes();
        bool matches = (!keyAddress.empty() && keyAddress == address) ||
                       (*name && std::strcmp(name, key) == 0);
        if (matches && get_port_char(&p->info->address) == port)
            return printers->items[i];
    }
    return nullptr;
}
