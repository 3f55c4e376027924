// ParseHostSpec: host[:port][:read community[:write community[:name]]].
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/options.h"
#include "runtime/settings.h"

namespace {

// A copy of at most kHostFieldMax characters of the field; the default
// community (or null for the name) when it is missing or empty.
char* field_copy(const char* field, const char* fallback)
{
    if (field == nullptr || *field == '\0')
        return fallback ? strdup(fallback) : nullptr;
    return strndup(field, runtime_defaults::kHostFieldMax);
}

}  // namespace

void ParseHostSpec(char* text, char** read_community, char** write_community, char** name)
{
    const char* read = nullptr;
    const char* write = nullptr;
    const char* printer = nullptr;
    char* first = text ? std::strchr(text, ':') : nullptr;
    if (first != nullptr) {
        char* rest;
        if (first[1] == ':') {
            // An empty port: the host ends at the first ":".
            *first = '\0';
            rest = first + 2;
        } else {
            // The port stays part of the host text, up to the second ":".
            char* second = std::strchr(first + 1, ':');
            if (second == nullptr) {
                rest = nullptr;
            } else {
                *second = '\0';
                rest = second + 1;
            }
        }
        if (rest != nullptr) {
            read = rest;
            char* end = std::strchr(rest, ':');
            if (end != nullptr) {
                *end = '\0';
                write = end + 1;
                end = std::strchr(end + 1, ':');
                if (end != nullptr) {
                    *end = '\0';
                    printer = end + 1;
                }
            }
        }
    }
    *read_community = field_copy(read, runtime_defaults::kDefaultCommunity);
    *write_community = field_copy(write, runtime_defaults::kDefaultCommunity);
    *name = field_copy(printer, nullptr);
}
