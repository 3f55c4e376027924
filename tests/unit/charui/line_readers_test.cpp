// The line readers on a pseudo-terminal: which keys each keeps, the echo,
// the bell for refused keys, the erase key, the limits, and the terminal
// back in its own settings afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "charui/line_readers.h"
#include "charui/terminfo.h"

namespace {

enum class Reader { Number, Masked, Text };

struct Outcome {
    std::string text;     // the word or line read
    long long number;     // the number read
    std::string output;   // what reached the terminal
    bool cookedAfter;     // canonical input and echo back afterwards
};

// Runs the reader with standard input and output on a pseudo-terminal,
// typing the keys once it has entered raw mode.
Outcome runReader(Reader reader, const std::string& keys, long long maximum = 0,
                  long long minimum = 0)
{
    Outcome out{"", 0, "", false};
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    struct termios t;
    tcgetattr(slave, &t);
    t.c_cc[VERASE] = 0x7f;
    tcsetattr(slave, TCSANOW, &t);

    std::fflush(stdout);
    int savedIn = dup(0), savedOut = dup(1);
    dup2(slave, 0);
    dup2(slave, 1);
    setenv("TERM", "xterm", 1);
    int columns, lines;
    loadTerminalDescription(&columns, &lines);

    std::thread run([&] {
        switch (reader) {
        case Reader::Number: out.number = readNumberInRange(maximum, minimum); break;
        case Reader::Masked: readMaskedWord(out.text); break;
        case Reader::Text: readTextLine(out.text); break;
        }
    });
    // The reader takes the terminal out of canonical mode before it reads:
    // the keys go in once it has (a minute at most on a loaded machine).
    for (int i = 0; i < 30000; ++i) {
        tcgetattr(slave, &t);
        if (!(t.c_lflag & ICANON))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    (void)!write(master, keys.data(), keys.size());
    run.join();
    tcgetattr(slave, &t);
    out.cookedAfter = (t.c_lflag & ICANON) && (t.c_lflag & ECHO);

    std::fflush(stdout);
    unloadTerminalDescription();
    dup2(savedIn, 0);
    dup2(savedOut, 1);
    close(savedIn);
    close(savedOut);
    char buffer[1024];
    struct pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.output.append(buffer, size_t(n));
    }
    close(slave);
    close(master);
    return out;
}

const std::string BELL = "\a";
const std::string ERASED = "\b \b";  // xterm's cursor left, a blank, left

TEST(LineReaders, Number)
{
    struct Case {
        const char* name;
        std::string keys;
        long long maximum, minimum;
        long long want;
        std::string output;
    } cases[] = {
        {"in range", "427\r", 500, 0, 427, "427"},
        {"a digit past the maximum is refused", "57\r", 50, 0, 5, "5" + BELL},
        {"a digit below the minimum is refused", "05\n", 9, 1, 5, BELL + "5"},
        {"no digit kept", "x\r", 99, 0, -1, BELL},
        {"erase drops the last digit", "12\x7f" "3\r", 999, 0, 13, "12" + ERASED + "3"},
        {"erase on nothing rings", "\x7f" "9\r", 9, 0, 9, BELL + "9"},
        {"at most 15 digits", std::string(16, '1') + "\r", 999999999999999LL, 0,
         111111111111111LL, std::string(15, '1') + BELL},
    };
    for (const Case& c : cases) {
        Outcome got = runReader(Reader::Number, c.keys, c.maximum, c.minimum);
        EXPECT_EQ(got.number, c.want) << c.name;
        EXPECT_EQ(got.output, c.output) << c.name;
        EXPECT_TRUE(got.cookedAfter) << c.name;
    }
}

TEST(LineReaders, WordAndLine)
{
    struct Case {
        const char* name;
        Reader reader;
        std::string keys;
        std::string want;
        std::string output;
    } cases[] = {
        {"masked word", Reader::Masked, "aB.=+-_9\r", "aB.=+-_9", "********"},
        {"masked: Enter on nothing goes on", Reader::Masked, "\rz\r", "z", "*"},
        {"masked: at most 8", Reader::Masked, "123456789\r", "12345678",
         std::string(8, '*') + BELL},
        {"masked: no slash", Reader::Masked, "a/\r", "a", "*" + BELL},
        {"masked: erase", Reader::Masked, "ab\x7f\r", "a", "**" + ERASED},
        {"text line with a path", Reader::Text, "/tmp/x_1.b\r", "/tmp/x_1.b", "/tmp/x_1.b"},
        {"text line: no blank", Reader::Text, "a b\n", "ab", "a" + BELL + "b"},
        {"text line: Enter on nothing ends it", Reader::Text, "\r", "", ""},
        {"text line: at most 127", Reader::Text, std::string(129, 'x') + "\r",
         std::string(127, 'x'), std::string(127, 'x') + BELL + BELL},
    };
    for (const Case& c : cases) {
        Outcome got = runReader(c.reader, c.keys);
        EXPECT_EQ(got.text, c.want) << c.name;
        EXPECT_EQ(got.output, c.output) << c.name;
        EXPECT_TRUE(got.cookedAfter) << c.name;
    }
}

}  // namespace
