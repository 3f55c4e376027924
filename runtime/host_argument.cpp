// Host specifications, host[:port][:read community[:write community[:name]]]:
// ParseHostSpec reads one, HostSpecField writes a field of one.
//
//   field     := the text as a file field shows it (OutsideText::fileField:
//                the terminal's form, a letter whose second byte is "\"
//                written out), ":" written "\x3a": no field holds the
//                separator; an empty text "\x00", a text that is the mask
//                itself with its first "*" written "\x2a"
//   mask      := "********": a community withheld (lsvntprt -L for a user
//                who may not see it); it stands for no community
//   reading   := character by character in the locale's character set
//                (a letter's second byte is never a "\"); "\\" a
//                backslash, "\xNN" (two hex digits) that byte, "\x00" no
//                byte; any other backslash stands as typed
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/options.h"
#include "runtime/outside_text.h"
#include "runtime/settings.h"
#include "runtime/visible.h"

namespace {

const char kMask[] = "********";

// A copy of the field's text bounded to kHostFieldMax bytes of whole
// characters; fallback (or null) when the field is missing or empty.
char* field_copy(const char* field, const char* fallback)
{
    if (field == nullptr || *field == '\0')
        return fallback ? strdup(fallback) : nullptr;
    std::string text = CutToCharacters(ReadWrittenOut(field), runtime_defaults::kHostFieldMax);
    return strdup(text.c_str());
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
    // A masked community is none: the printer's own are not known.
    *read_community =
        HostSpecMasked(read) ? nullptr : field_copy(read, runtime_defaults::kDefaultCommunity);
    *write_community =
        HostSpecMasked(write) ? nullptr : field_copy(write, runtime_defaults::kDefaultCommunity);
    *name = field_copy(printer, nullptr);
}

bool HostSpecMasked(const char* text)
{
    return text != nullptr && std::strcmp(text, kMask) == 0;
}

std::string HostSpecField(const OutsideText& text)
{
    if (text.empty())
        return "\\x00";
    std::string field;
    for (char c : text.fileField().str()) {
        if (c == ':')
            field += "\\x3a";
        else
            field += c;
    }
    // The mask stands for no community: a text that is the mask is written
    // otherwise.
    if (field == kMask)
        field = "\\x2a" + field.substr(1);
    return field;
}

std::string HostSpecMask()
{
    return kMask;
}
