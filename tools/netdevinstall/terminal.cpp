// The installer's terminal module: termcap capabilities, raw mode, edited
// answers and numbers, and paged output (wprintf, paged_print, page_pause).
// Counters outColumn and outLine follow the cursor on the page of termLines
// by termColumns; a size of 0 turns paging off.
#include "tools/netdevinstall/terminal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "tools/netdevinstall/termcap.h"

namespace {

// LINES, COLUMNS and the termcap sizes are cut to this value, and a size from the environment that
// overflows long is taken as this value (or 0 when negative).
constexpr long MAX_TERMINAL_SIZE = 65535;  // larger LINES or COLUMNS are taken as this
constexpr size_t LINE_BUFFER = 512;        // wprintf's line buffer
constexpr size_t MAX_DIGITS = 512;         // digits read_number takes
const char PAUSE_TEXT[] = "---Press any key to continue---";
// PAUSE_TEXT has 31 characters. On 80 columns page_pause indents by (80 - 32) / 2 = 24 and
// afterwards blanks 24 + 32 = 56 columns to wipe the prompt.
constexpr long PAUSE_FIELD = 32;  // the columns the prompt is centred in and wiped over

// Starts at 0, so paged_print prints unpaged until init_terminal finds a terminal with a termcap
// entry and a line count.
long termLines = 0;
long termColumns = 80;
// Replaced by the terminal's VERASE in init_terminal when tcgetattr succeeds. read_line and
// read_number compare each byte against it.
int eraseCharacter = 8;
std::string backspaceString = "\b";
std::string clearString;
std::string standoutOn, standoutOff;
const char bellString[] = "\007";
// The cursor position as paged_print counts it; clearTerminalScreen and page_pause reset it to the
// top.
long outColumn = 0;
long outLine = 0;
// Set by each wprintf call and cleared by page_pause, so one wprintf call pauses at most once.
bool pausePending = false;

// The user's settings from the first raw(1) that had none saved; haveSaved is a volatile
// sig_atomic_t because the signal path reads it.
struct termios savedSettings;
volatile sig_atomic_t haveSaved = 0;

bool onTerminal()
{
    return isatty(0) && isatty(1) && isatty(2);
}

// A size from the environment: atoi's reading, kept within bounds.
long sizeFromEnvironment(const char* text)
{
    // errno is cleared so that ERANGE can only come from this strtol. "99999" gives 65535 and an
    // overflowing "-9…9" gives 0, but "-5" stays -5 and init_terminal raises it (lines to 0,
    // columns to 80).
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || v > MAX_TERMINAL_SIZE)
        v = v < 0 ? 0 : MAX_TERMINAL_SIZE;
    return v;
}

void out(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void blanks(long n)
{
    if (n > 0)
        out(std::string(size_t(n), ' '));
}

void bell()
{
    std::fputs(bellString, stdout);
    std::fflush(stdout);
}

void echo(int c)
{
    std::putchar(c);
    std::fflush(stdout);
}

// Back, blank, back removes the echoed character from the screen without moving past it.
void eraseOne()
{
    out(backspaceString);
    std::putchar(' ');
    out(backspaceString);
    std::fflush(stdout);
}

// One byte of standard input; -1 at its end or on an error.
int readByte()
{
    unsigned char c;
    for (;;) {
        ssize_t n = read(0, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// Formats one conversion (a printf spec of flags, width and one letter).
template <typename T>
std::string formatOne(const std::string& spec, T value)
{
    // A first call with size 0 only measures the text; n <= 0 (for example "%s" of "") returns "".
    // The buffer has one extra byte for snprintf's terminating NUL, and that byte is trimmed
    // afterwards.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0)
        return std::string();
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), spec.c_str(), value);
    text.resize(size_t(n));
    return text;
}

// Prints a buffer piece by piece: pieces ending in a line feed with a line end.
void printPieces(const std::string& buffer)
{
    // "ab\ncd" prints "ab" with a line end and then "cd" without one; a trailing line feed leaves
    // no empty last piece.
    size_t from = 0;
    for (size_t nl; (nl = buffer.find('\n', from)) != std::string::npos; from = nl + 1)
        paged_print(buffer.substr(from, nl - from), true);
    if (from < buffer.size())
        paged_print(buffer.substr(from), false);
}

}  // namespace

void init_terminal()
{
    // Off a terminal, termLines 0 turns paging off while 80 columns remain.
    if (!onTerminal()) {
        termLines = 0;
        termColumns = 80;
        return;
    }
    struct termios t;
    if (tcgetattr(0, &t) == 0)
        eraseCharacter = t.c_cc[VERASE];
    const char* type = std::getenv("TERM");
    // Without a termcap entry both sizes are 0 (unpaged) and the erase, clear and standout strings
    // keep their defaults.
    if (!termcapLoad(type != nullptr ? type : "unknown")) {
        termLines = 0;
        termColumns = 0;
        return;
    }
    const char* lines = std::getenv("LINES");
    // LINES takes precedence over li. An absent li (-1) becomes 0 below, which turns paging off.
    termLines = lines != nullptr ? sizeFromEnvironment(lines)
                                 : std::min<long>(termcapNumber("li"), MAX_TERMINAL_SIZE);
    if (termLines < 0)
        termLines = 0;
    const char* columns = std::getenv("COLUMNS");
    termColumns = columns != nullptr ? sizeFromEnvironment(columns)
                                     : std::min<long>(termcapNumber("co"), MAX_TERMINAL_SIZE);
    if (termColumns <= 0)
        termColumns = 80;

    std::string bc = termcapString("bc");
    // The "bs" flag or an absent "bc" leaves the plain backspace.
    backspaceString = termcapFlag("bs") || bc.empty() ? "\b" : bc;
    clearString = termcapString("cl");
    // The first present of so, md and us is used. The ending string is picked separately from se,
    // me and ue, so the pair may come from different capabilities.
    for (const char* id : {"so", "md", "us"})
        if (!(standoutOn = termcapString(id)).empty())
            break;
    for (const char* id : {"se", "me", "ue"})
        if (!(standoutOff = termcapString(id)).empty())
            break;
}

int raw(int mode)
{
    if (!onTerminal())
        return 0;
    struct termios t;
    if (mode == 1) {
        if (tcgetattr(1, &t) != 0)
            return -1;
        // Only the first raw(1) saves the settings, so a second raw(1) cannot overwrite the user's
        // settings with raw ones.
        if (!haveSaved) {
            savedSettings = t;
            haveSaved = 1;
        }
        t.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
        // Output keeps line feed to CR-LF mapping and tab expansion (TAB3). VMIN 1 with VTIME 0
        // makes each read wait for exactly one byte.
        t.c_oflag = (t.c_oflag & ~tcflag_t(TABDLY)) | OPOST | ONLCR | TAB3;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
    } else {
        // A raw(0) without an earlier raw(1) changes nothing. Clearing haveSaved lets the next
        // raw(1) save afresh.
        if (!haveSaved)
            return 0;
        t = savedSettings;
        haveSaved = 0;
    }
    std::fflush(stdout);
    return tcsetattr(2, TCSADRAIN, &t) == 0 ? 0 : -1;
}

void restoreTerminalFromSignal()
{
    // Uses only tcsetattr with no stdio, so the signal handler may call it.
    if (haveSaved)
        tcsetattr(2, TCSANOW, &savedSettings);
}

void clearTerminalScreen()
{
    outColumn = 0;
    outLine = 0;
    termcapPut(clearString, 1);
    std::fflush(stdout);
}

void standoutStart()
{
    termcapPut(standoutOn, 1);
}

void standoutEnd()
{
    termcapPut(standoutOff, 1);
}

int readOneKey(int echoIt)
{
    std::fflush(stdout);
    raw(1);
    int c = readByte();
    raw(0);
    if (echoIt == 1 && c >= 0)
        echo(c);
    return c;
}

int read_line(std::string& answer, size_t maximum, const char* forbidden)
{
    answer.clear();
    std::fflush(stdout);
    raw(1);
    for (;;) {
        int c = readByte();
        if (c < 0) {
            raw(0);
            return -1;
        }
        if (c == '\n')
            break;
        // The erase test comes before the control-character test, so an erase key such as 8 works
        // even though it is below ' '.
        if (c == eraseCharacter) {
            if (!answer.empty()) {
                eraseOne();
                answer.pop_back();
            }
        } else if (answer.size() >= maximum || c < ' ' ||
                   (forbidden != nullptr && std::strchr(forbidden, c) != nullptr)) {
            bell();
        } else {
            answer += char(c);
            echo(c);
        }
    }
    raw(0);
    wprintf("\n");
    return 0;
}

int read_word(std::string& answer, size_t maximum)
{
    return read_line(answer, maximum, " ");
}

int read_number(int def, const char* specials, int& value)
{
    std::string typed;
    bool special = false;
    int remembered = 0;
    std::fflush(stdout);
    raw(1);
    for (;;) {
        int c = readByte();
        if (c < 0) {
            raw(0);
            return -1;
        }
        if (c == '\n')
            break;
        // Erasing always clears special, so after a special character is erased, digits are
        // accepted again.
        if (c == eraseCharacter) {
            if (!typed.empty()) {
                eraseOne();
                typed.pop_back();
            }
            special = false;
        } else if (special) {
            bell();
        } else if (c != 0 && specials != nullptr && std::strchr(specials, c) != nullptr) {
            echo(c);
            typed += char(c);
            special = true;
            remembered = c;
        } else if (std::isdigit(c) && typed.size() < MAX_DIGITS) {
            typed += char(c);
            echo(c);
        } else {
            bell();
        }
    }
    raw(0);
    wprintf("\n");
    if (typed.empty()) {
        value = def;
    } else if (special) {
        value = -remembered;
    } else {
        long long v = 0;
        for (char d : typed)
            if (std::isdigit((unsigned char)d))
                v = std::min<long long>(v * 10 + (d - '0'), INT_MAX);
        value = int(v);
    }
    return 0;
}

void page_pause()
{
    if (!pausePending)
        return;
    pausePending = false;
    // The prompt starts on a line of its own when the cursor is mid-line.
    if (outColumn != 0)
        std::putchar('\n');
    long indent = (termColumns - PAUSE_FIELD) / 2;
    blanks(indent);
    standoutStart();
    std::fputs(PAUSE_TEXT, stdout);
    standoutEnd();
    outColumn = 0;
    outLine = 0;
    readOneKey(0);
    // Carriage return, blanks over the indent and the field, then carriage return again, so the
    // next output starts where the prompt was.
    std::putchar('\r');
    blanks(indent + PAUSE_FIELD);
    std::putchar('\r');
    std::fflush(stdout);
}

void paged_print(const std::string& text, bool lineEnd)
{
    const long H = termLines, W = termColumns;
    if (H == 0 || W == 0) {
        out(text);
        if (lineEnd)
            std::putchar('\n');
        return;
    }
    const long length = long(text.size());
    // With W 80, outColumn 70 and 25 characters, wraps is (70 + 25) / 80 = 1.
    long wraps = (outColumn + length) / W;
    // When a pause is still due in this wprintf call, text that would run past row H - 2 is split.
    // With H 24, outLine 22 and outColumn 10, (24 - 22 - 1) * 80 - 10 = 70 characters fit; the
    // rest goes on after the pause.
    if (outLine + wraps > H - 2 && pausePending) {
        // Fill the page, pause, and go on with the rest on the next one.
        long fits = std::clamp<long>((H - outLine - 1) * W - outColumn, 0, length);
        out(text.substr(0, size_t(fits)));
        outColumn = 0;
        page_pause();
        if (length > fits)
            paged_print(text.substr(size_t(fits)), lineEnd);
        return;
    }
    outLine += wraps;
    out(text);
    if (lineEnd) {
        // From column 0, exactly 80 characters give wraps 1 and 80 == 1 * 80, so the wrap already
        // counted that line. An empty text with a line end still adds one line.
        long lines = std::max<long>(wraps, 1);
        if (outColumn + length != lines * W)
            outLine++;  // unless the terminal wrapped already
        outColumn = 0;
        std::putchar('\n');
    } else {
        // With the numbers above, the column becomes 70 + 25 - 80 = 15.
        outColumn = outColumn + length - wraps * W;
    }
    if (outLine > H - 2)
        page_pause();
}

int wprintf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    pausePending = true;
    std::string buffer;
    for (const char* p = format; *p != '\0';) {
        if (*p == '\n') {
            paged_print(buffer, true);
            buffer.clear();
            p++;
        } else if (*p == '%') {
            const char* q = p + 1;
            // Only flags, width and precision are accepted; a length modifier ends the spec as an
            // unknown conversion.
            while (*q != '\0' && std::strchr("-.+0123456789", *q) != nullptr)
                q++;
            // A lone trailing "%" ends the scan; text before it is still printed at the end.
            if (*q == '\0')
                break;
            std::string spec(p, size_t(q - p + 1));
            switch (*q) {
            case 'd':
                buffer += formatOne(spec, va_arg(ap, int));
                break;
            case '%':
                buffer += '%';
                break;
            case 's': {
                const char* s = va_arg(ap, const char*);
                buffer += formatOne(spec, s != nullptr ? s : "");
                // Printed at once and split at line feeds, so line feeds inside the argument are
                // counted as line ends.
                printPieces(buffer);
                buffer.clear();
                break;
            }
            default:  // takes no argument and prints nothing
                break;
            }
            p = q + 1;
        } else {
            buffer += *p++;
        }
        // A long run without a line feed is printed in pieces of 511 characters without line ends.
        if (buffer.size() >= LINE_BUFFER - 1) {
            paged_print(buffer, false);
            buffer.clear();
        }
    }
    va_end(ap);
    paged_print(buffer, false);
    std::fflush(stdout);
    return 0;
}
