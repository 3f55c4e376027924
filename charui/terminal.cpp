// The terminal of the character front end: the size check through terminfo
// (the one file that includes <term.h>), the restore of the terminal's mode
// and the read of one key in raw mode.
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "charui/pending.h"
#include "runtime/display.h"
#include "runtime/signals.h"
#include "runtime/trace_file.h"

#include <curses.h>
#include <term.h>

namespace {
struct termios saved;
bool haveSaved = false;
bool rawNow = false;
volatile sig_atomic_t resized = 0;

extern "C" void note_resize(int)
{
    resized = 1;
}

void restore_mode()
{
    if (haveSaved && rawNow) {
        tcsetattr(0, TCSADRAIN, &saved);
        rawNow = false;
    }
}
}  // namespace

void startCharInterface(int argc, char** argv)
{
    int err = 0;
    int cols = -1, rows = -1;
    if (setupterm(nullptr, 1, &err) == OK) {
        cols = tigetnum("cols");
        rows = tigetnum("lines");
    }
    TraceLine("startCharInterface: terminal %d columns, %d lines\n", cols, rows);
    if (cols >= 80 && rows >= 23) {
        SetDisplayMode(DISPLAY_SCREEN);
        struct sigaction sa = {};
        sa.sa_handler = note_resize;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGWINCH, &sa, nullptr);
    } else {
        SetDisplayMode(DISPLAY_LINE);
    }
}

void endCharInterface()
{
    restore_mode();
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int readKey()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (!rawNow && isatty(0) && tcgetattr(0, &saved) == 0) {
        haveSaved = true;
        struct termios raw = saved;
        raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(0, TCSADRAIN, &raw) == 0)
            rawNow = true;
    }
    unsigned char c = 0;
    ssize_t n = SignalAwareRead(0, &c, 1);
    restore_mode();
    return n == 1 ? c : -1;
}
