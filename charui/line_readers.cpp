// The line readers: one raw-mode loop, with the erase character, the bell
// for refused keys and the echo, shared by the number, the masked word and
// the text line.
#include "charui/line_readers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "charui/terminal.h"
#include "runtime/program_exit.h"

namespace {

struct ReaderRule {
    size_t limit;
    // Whether the character may follow the text typed so far.
    std::function<bool(const std::string& text, int character)> accepts;
    char echo;           // 0: the character itself
    bool needsText;      // Enter ends the line only once something is kept
};

bool wordCharacter(int c, const char* more)
{
    return c > 0 && c < 128 && (std::isalnum(c) || std::strchr(more, c) != nullptr);
}

void echoed(char c)
{
    std::fputc(c, stdout);
    std::fflush(stdout);
}

void readLine(std::string& text, const ReaderRule& rule)
{
    text.clear();
    int erase = setRawMode();
    for (;;) {
        int c = nextInputCharacter(false);
        if (c == INPUT_ENDED)
            ProgramExit(0);  // the user has left, as with Exit
        if (c == '\r' || c == '\n') {
            if (!rule.needsText || !text.empty())
                break;
            continue;
        }
        if (c == erase) {
            if (text.empty()) {
                ringBell();
            } else {
                eraseLastCharacter();
                text.pop_back();
            }
            continue;
        }
        if (text.size() >= rule.limit || !rule.accepts(text, c)) {
            ringBell();
            continue;
        }
        text += char(c);
        echoed(rule.echo != 0 ? rule.echo : char(c));
    }
    restoreTerminalMode();
}

}  // namespace

long long readNumberInRange(long long maximum, long long minimum)
{
    std::string digits;
    readLine(digits, ReaderRule{15,
                                [maximum, minimum](const std::string& text, int c) {
                                    if (c < '0' || c > '9')
                                        return false;
                                    long long n = std::stoll(text + char(c));
                                    return n >= minimum && n <= maximum;
                                },
                                0, false});
    return digits.empty() ? -1 : std::stoll(digits);
}

void readMaskedWord(std::string& word)
{
    readLine(word, ReaderRule{8, [](const std::string&, int c) { return wordCharacter(c, ".=+-_"); },
                              '*', true});
}

void readTextLine(std::string& line)
{
    readLine(line, ReaderRule{127,
                              [](const std::string&, int c) { return wordCharacter(c, ".=+-_/"); },
                              0, false});
}
