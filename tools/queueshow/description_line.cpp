// Reads a printer text file line by line, keeping at most the first 511
// characters of a line, until a line holds "DESCRIPTION".
#include "tools/queueshow/description_line.h"

#include <cstdio>

#include "runtime/system_files.h"

namespace {
constexpr size_t MAX_LINE = 511;
const char WORD[] = "DESCRIPTION";  // no prefix of it recurs inside it
constexpr size_t WORD_LENGTH = sizeof WORD - 1;
}  // namespace

int findDescriptionLine(const char* path, std::string& line)
{
    FILE* f = OpenSystemStream(path, kSystemFileLimit);
    if (f == nullptr)
        return -1;
    line.clear();
    size_t matched = 0;
    bool found = false;
    int c;
    while (!found && (c = std::getc(f)) != EOF) {
        if (c == '\n') {
            line.clear();
            matched = 0;
            continue;
        }
        if (line.size() < MAX_LINE)
            line += char(c);
        matched = c == WORD[matched] ? matched + 1 : (c == WORD[0] ? 1 : 0);
        if (matched == WORD_LENGTH) {
            found = true;
            // The rest of the line, as far as it is kept.
            while (line.size() < MAX_LINE && (c = std::getc(f)) != EOF && c != '\n')
                line += char(c);
        }
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return -1;
    if (!found)
        line.clear();
    return 0;
}
