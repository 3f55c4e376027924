// Host specifications, host[:port][:read community[:write community[:name]]]:
// ParseHostSpec reads one, HostSpecField writes a field of one.
//
//   field     := the text as a terminal shows it (OutsideText::terminal),
//                ":" written "\x3a": no field holds the separator
//   reading   := "\\" a backslash, "\xNN" (two hex digits, not 00) that
//                byte; any other backslash stands as typed
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/options.h"
#include "runtime/outside_text.h"
#include "runtime/settings.h"
#include "runtime/visible.h"

namespace {

// The field's text with its written-out bytes read back.
std::string fieldText(const char* field)
{
    std::string out;
    for (const char* p = field; *p != '\0'; ++p) {
        if (*p == '\\' && p[1] == '\\') {
            out += '\\';
            ++p;
            continue;
        }
        int high = *p == '\\' && p[1] == 'x' ? HexDigitValue(p[2]) : -1;
        int low = high >= 0 ? HexDigitValue(p[3]) : -1;
        if (low >= 0 && (high | low) != 0) {
            out += char(high * 16 + low);
            p += 3;
            continue;
        }
        out += *p;
    }
    return out;
}

// A copy of at most kHostFieldMax characters of the field's text; the
// default community (or null for the name) when it is missing or empty.
char* field_copy(const char* field, const char* fallback)
{
    std::string text = field != nullptr ? fieldText(field) : std::string();
    if (text.empty())
        return fallback ? strdup(fallback) : nullptr;
    return strndup(text.c_str(), runtime_defaults::kHostFieldMax);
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

std::string HostSpecField(const OutsideText& text)
{
    std::string field;
    for (char c : text.terminal().str()) {
        if (c == ':')
            field += "\\x3a";
        else
            field += c;
    }
    return field;
}
