// The terminal of the character front end: size check through the terminal
// description, the window-change and stop records and their handling in the
// input reader, raw and cooked modes, bell and erase, and the character
// reader.
#include "charui/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "charui/key_sequence.h"
#include "charui/screen.h"
#include "charui/terminfo.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/signals.h"
#include "runtime/trace_file.h"
#include "runtime/user_wait.h"

namespace {

int sizeOk = 0;
int sizeWaitActive = 0;
int cooked = 1;
bool haveSaved = false;
struct termios savedSettings;
int columnsNow = -1;
int linesNow = -1;

// The records of a window change and of a stop (Ctrl-Z while raw): flags,
// and a pipe that wakes the reader.
volatile sig_atomic_t windowChanged = 0;
volatile sig_atomic_t stopRequested = 0;
int eventPipe[2] = {-1, -1};
// SIGTSTP is caught only while a reader waits with the terminal raw, there
// to be taken in order; anywhere else it stops the program at once (so that
// a command the program waits for stops with it). Never when it was ignored
// at start.
bool stopsCaught = false;
int stopsIgnored = -1;

void wakeReader()
{
    if (eventPipe[1] >= 0) {
        char c = 1;
        (void)!write(eventPipe[1], &c, 1);
    }
}

extern "C" void noteWindowChange(int)
{
    int saved = errno;
    windowChanged = 1;
    wakeReader();
    errno = saved;
}

extern "C" void noteStop(int)
{
    int saved = errno;
    stopRequested = 1;
    wakeReader();
    errno = saved;
}

void openEventPipe()
{
    if (eventPipe[0] < 0 && pipe2(eventPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        eventPipe[0] = eventPipe[1] = -1;
}

void drainEventPipe()
{
    char buffer[64];
    if (eventPipe[0] >= 0)
        while (read(eventPipe[0], buffer, sizeof buffer) > 0) {
        }
}

// Takes the record of a window change; true when there was one.
bool takeWindowChange()
{
    if (!windowChanged)
        return false;
    windowChanged = 0;
    drainEventPipe();
    return true;
}

void catchStops(bool on)
{
    if (stopsIgnored < 0) {
        struct sigaction old;
        stopsIgnored = sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
    }
    if (stopsIgnored || on == stopsCaught)
        return;
    if (on)
        openEventPipe();
    struct sigaction sa = {};
    sa.sa_handler = on ? noteStop : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGTSTP, &sa, nullptr) == 0)
        stopsCaught = on;
}

// The stop key caught for one reader's wait: armed before each wait while
// the terminal is raw, left to its default when the reader returns.
struct StopCatch {
    void arm() { catchStops(!cooked); }
    ~StopCatch() { catchStops(false); }
};

// Stops the program as the stop key asked (the terminal is the user's by
// now); returns once it is resumed.
void stopNow()
{
    stopRequested = 0;
    catchStops(false);
    raise(SIGTSTP);
}

// A stop recorded while raw: the terminal goes back to the user's settings,
// the program stops, and once resumed it takes raw mode again. True when it
// stopped: the screen is the shell's now and needs drawing (after the size
// check, which may have changed meanwhile).
bool handleStop()
{
    if (!stopRequested)
        return false;
    drainEventPipe();
    if (cooked) {
        stopNow();
    } else {
        restoreTerminalMode();  // stops there
        setRawMode();
    }
    if (GetDisplayMode() == DISPLAY_SCREEN)
        windowChanged = 1;
    return true;
}

// The next byte of standard input when one comes within the sequence wait;
// -1 otherwise.
int sequenceByte()
{
    struct pollfd p = {0, POLLIN, 0};
    int n;
    do
        n = poll(&p, 1, SEQUENCE_WAIT_MS);
    while (n < 0 && errno == EINTR);
    if (n <= 0 || !(p.revents & (POLLIN | POLLHUP)))
        return -1;
    unsigned char c = 0;
    return read(0, &c, 1) == 1 ? c : -1;
}

// A recorded signal ends the program here, with the terminal in its own
// settings and the exit text on a line of its own.
void leaveOnSignal()
{
    if (PendingSignal() == 0)
        return;
    if (!cooked)
        restoreTerminalMode();
    std::fputs("\n", stdout);
    std::fflush(stdout);
    CheckPendingSignal();
}

}  // namespace

int checkTerminal()
{
    bool found = loadTerminalDescription(&columnsNow, &linesNow);
    TraceLine("checkTerminal: %d columns, %d lines\n", columnsNow, linesNow);
    if (found && columnsNow > 79 && linesNow > 22) {
        SetDisplayMode(DISPLAY_SCREEN);
        sizeOk = 1;
        return 0;
    }
    sizeOk = 0;
    return -1;
}

int screenSizeOk()
{
    return sizeOk;
}

int terminalColumns()
{
    return columnsNow;
}

int terminalLines()
{
    return linesNow;
}

void installWindowChangeHandler()
{
    openEventPipe();
    if (signal(SIGWINCH, SIG_DFL) == SIG_ERR)
        std::fputs("unable to restore default to winch\n", stdout);
    struct sigaction sa = {};
    sa.sa_handler = noteWindowChange;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGWINCH, &sa, nullptr) != 0)
        std::fputs("signal failed\n", stdout);
}

bool handleWindowChange()
{
    if (!takeWindowChange())
        return false;
    if (checkTerminal() == 0)
        return true;
    clearScreen();
    char* text = NLSFormat(msg::GENScreenSize);
    std::fputs(text ? text : "", stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
    NLSFree(text);
    waitForScreenSize();
    return true;
}

void waitForScreenSize()
{
    if (sizeWaitActive)
        return;
    sizeWaitActive = 1;
    bool wasRaw = !cooked;
    if (wasRaw)
        restoreTerminalMode();
    // Cooked: the stop key stops the program at once.
    catchStops(false);
    while (!sizeOk) {
        leaveOnSignal();
        if (stopRequested) {
            drainEventPipe();
            stopNow();
        }
        struct pollfd p[2] = {{eventPipe[0], POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
        int n = p[1].fd >= 0 ? 2 : 1;
        if (poll(p, nfds_t(n), -1) < 0 && errno != EINTR)
            break;
        if (takeWindowChange())
            checkTerminal();
    }
    // Keys typed at the size message are not answers to the page.
    if (isatty(0))
        tcflush(0, TCIFLUSH);
    if (wasRaw)
        setRawMode();
    sizeWaitActive = 0;
}

int setRawMode()
{
    cooked = 0;
    struct termios now;
    if (tcgetattr(1, &now) != 0)
        return 0;
    savedSettings = now;
    haveSaved = true;
    struct termios raw = now;
    raw.c_iflag = 0;
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 1;
    if (tcsetattr(1, TCSANOW, &raw) != 0)
        return 0;
    return (unsigned char)now.c_cc[VERASE];
}

int restoreTerminalMode()
{
    cooked = 1;
    std::fflush(stdout);
    int done = haveSaved && tcsetattr(1, TCSANOW, &savedSettings) == 0 ? 1 : 0;
    if (stopRequested)
        stopNow();
    return done;
}

int terminalIsCooked()
{
    return cooked;
}

void ringBell()
{
    // The terminal's own bell, never the flash that may stand in for it.
    putCapability(ownCapability(Capability::Bell));
    std::fflush(stdout);
}

void clearTerminal()
{
    putCapability(terminalCapability(Capability::Clear));
    std::fflush(stdout);
}

void eraseLastCharacter()
{
    // Cursor left; the backspace key's code stands in only where the terminal
    // has no cursor-left (a key code of DEL would not move the cursor).
    const char* back = terminalCapability(Capability::CursorLeft);
    if (back == nullptr) {
        std::fputs("\b \b", stdout);
    } else {
        putCapability(back);
        std::fputc(' ', stdout);
        putCapability(back);
    }
    std::fflush(stdout);
}

int readKey()
{
    std::fflush(stderr);
    if (!terminalIsCooked())
        return nextInputCharacter(false);
    setRawMode();
    int c = nextInputCharacter(false);
    restoreTerminalMode();
    return c;
}

int waitForKeyOrDescriptor(int fd, int timeoutMs)
{
    std::fflush(stdout);
    StopCatch stops;
    for (;;) {
        leaveOnSignal();
        bool stopped = handleStop();
        if (handleWindowChange() || stopped)
            return INPUT_REDRAW;
        stops.arm();
        struct pollfd p[4] = {{0, POLLIN, 0}, {eventPipe[0], POLLIN, 0},
                              {SignalWakeFd(), POLLIN, 0}, {fd, POLLIN, 0}};
        int n = poll(p, fd >= 0 ? 4 : 3, timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0)
            return 0;
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
            return KEY_READY;
        if (fd >= 0 && (p[3].revents & (POLLIN | POLLERR)))
            return DESCRIPTOR_READY;
    }
}

int nextInputCharacter(bool reportRedraw)
{
    std::fflush(stdout);
    UserWaitClock waiting;
    StopCatch stops;
    for (;;) {
        leaveOnSignal();
        bool stopped = handleStop();
        if (handleWindowChange() || stopped) {
            if (reportRedraw)
                return INPUT_REDRAW;
            continue;
        }
        stops.arm();
        struct pollfd p[3] = {{0, POLLIN, 0}, {eventPipe[0], POLLIN, 0},
                              {SignalWakeFd(), POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        unsigned char c = 0;
        ssize_t n = read(0, &c, 1);
        if (n == 1) {
            if (c == 27 && readEscapeSequence(sequenceByte))
                return INPUT_SEQUENCE;
            return c;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n == 0)
            return INPUT_ENDED;
        break;
    }
    // A failed read: the terminal is restored on the way out.
    ProgramExit(-1);
}
