// Writing netpty's accounting record.
#include "printpath/netpty/accounting.h"

namespace printpath {

namespace {

// The same character is handed to recordField and placed between fields, so a name's own ":" never
// splits the record.
constexpr char kSeparator = ':';

}  // namespace

std::string accounting_line(const OutsideText& job, const OutsideText& user, long long bytes,
                            const std::string& start)
{
    // Start goes in unescaped as the last field, so its colons come after the third separator.
    return job.recordField(kSeparator).str() + kSeparator + user.recordField(kSeparator).str() +
           kSeparator + std::to_string(bytes) + kSeparator + start + "\n";
}

}  // namespace printpath
