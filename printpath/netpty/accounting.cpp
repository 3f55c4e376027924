// Writing and reading netpty's accounting record.
#include "printpath/netpty/accounting.h"

#include <cerrno>
#include <cstdlib>

#include "runtime/visible.h"

namespace printpath {

namespace {

constexpr char kSeparator = ':';

// A field's bytes as they came: "\\" a backslash, "\xNN" the byte; false
// for any other backslash.
bool unquote(const std::string& field, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            *out += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '\\') {
            *out += '\\';
            i += 1;
        } else if (i + 3 < field.size() && field[i + 1] == 'x' && HexDigitValue(field[i + 2]) >= 0 &&
                   HexDigitValue(field[i + 3]) >= 0) {
            *out += char(HexDigitValue(field[i + 2]) * 16 + HexDigitValue(field[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string accounting_line(const OutsideText& job, const OutsideText& user, long long bytes,
                            const std::string& start)
{
    return job.recordField(kSeparator).str() + kSeparator + user.recordField(kSeparator).str() +
           kSeparator + std::to_string(bytes) + kSeparator + start + "\n";
}

bool read_accounting_line(const std::string& line, AccountingRecord* record)
{
    std::string text = line.substr(0, line.find('\n'));
    size_t user = text.find(kSeparator);
    size_t bytes = user == std::string::npos ? user : text.find(kSeparator, user + 1);
    size_t start = bytes == std::string::npos ? bytes : text.find(kSeparator, bytes + 1);
    if (start == std::string::npos || start == bytes + 1)
        return false;
    std::string count = text.substr(bytes + 1, start - bytes - 1);
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(count.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || count[0] < '0' || count[0] > '9')
        return false;
    record->bytes = n;
    record->start = text.substr(start + 1);
    return unquote(text.substr(0, user), &record->job) &&
           unquote(text.substr(user + 1, bytes - user - 1), &record->user);
}

}  // namespace printpath
