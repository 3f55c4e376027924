// Screen output: the tracked cursor, capabilities in full screen, lines,
// header, rows and fills. Every text goes out made visible.
#include "charui/screen.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "charui/layout.h"
#include "charui/terminal.h"
#include "charui/terminfo.h"
#include "charui/visible.h"
#include "runtime/display.h"
#include "runtime/terminal_text.h"
#include "runtime/startup_state.h"

namespace {

// The tracked cursor. In this file only writeText, newLine, clearScreen and homeCursor move it,
// and rowFits, linesAboveBottom and the fills measure from it.
int column = 0;
int line = 0;
// The attribute last sent by setVideoAttribute, so that asking again for the same one writes
// nothing.
int videoAttribute = VIDEO_PLAIN;
// Lines a page keeps free above its bottom area (BodyReserve).
int bodyReserve = 0;

constexpr int LINE_MODE_WIDTH = 78;
constexpr int LINE_MODE_HEIGHT = 30000;
// Lines at the foot of every page that rows and fills leave free; rowFits and linesAboveBottom
// subtract them from the height.
constexpr int BOTTOM_AREA = 5;

// A capability (or its stand-in), in full screen only.
const char* screenCapability(Capability code)
{
    // In line mode every capability is null, so putCapability writes nothing and the callers fall
    // back to their plain forms.
    return fullScreen() ? terminalCapability(code) : nullptr;
}

void putScreenCapability(Capability code)
{
    putCapability(screenCapability(code));
}

// The first n complete lines of the about text (all of them for n < 0).
void centreAboutLines(int n)
{
    const char* about = GetAboutString();
    // A last piece with no line feed after it is never printed: strchr finds none and the loop
    // ends. For example, "A\nB\nC" with n = -1 prints A and B.
    for (int i = 0; about != nullptr && (n < 0 || i < n); ++i) {
        const char* end = std::strchr(about, '\n');
        if (end == nullptr)
            break;
        std::string piece(about, size_t(end - about));
        writeText(centredLine(visibleText(piece.c_str()), screenWidth()), false);
        newLine();
        about = end + 1;
    }
}

}  // namespace

bool fullScreen()
{
    return GetDisplayMode() == DISPLAY_SCREEN;
}

int screenWidth()
{
    // An unknown size (-1) falls back to the line-mode width; in full screen, for example, 80
    // columns give 79.
    if (!fullScreen() || terminalColumns() <= 0)
        return LINE_MODE_WIDTH;
    return terminalColumns() - 1;
}

int screenHeight()
{
    if (!fullScreen() || terminalLines() <= 0)
        return LINE_MODE_HEIGHT;
    return terminalLines();
}

int cursorLine()
{
    return line;
}

int cursorColumn()
{
    return column;
}

void writeText(const std::string& text, bool flush)
{
    // The column moves by the cells of the visible form, not of the raw text.
    std::string shown = visibleText(text.c_str());
    std::fputs(shown.c_str(), stdout);
    if (flush)
        std::fflush(stdout);
    column += int(TerminalCells(shown));
}

void writeText(const char* text, bool flush)
{
    writeText(std::string(text ? text : ""), flush);
}

void newLine()
{
    // Each line end flushes, so a line finished after an unflushed writeText still appears.
    std::fputs(isatty(1) ? "\r\n" : "\n", stdout);
    std::fflush(stdout);
    ++line;
    column = 0;
}

void clearScreen()
{
    const char* clear = screenCapability(Capability::Clear);
    if (clear != nullptr)
        putCapability(clear);
    else
        std::fputs(isatty(1) ? "\r\n---------------------------\r\n\r\n"
                             : "\n---------------------------\n\n",
                   stdout);
    // Line mode resets the cursor too, so rowFits counts from the separator line.
    column = line = 0;
}

void homeCursor()
{
    const char* home = screenCapability(Capability::Home);
    if (home == nullptr) {
        clearScreen();
        return;
    }
    putCapability(home);
    column = line = 0;
}

void beep()
{
    putCapability(screenCapability(Capability::Bell));
    std::fflush(stdout);
}

void standoutOn()
{
    // The terminal's own reverse video: no stand-in marks a printer line.
    putCapability(fullScreen() ? ownCapability(Capability::Reverse) : nullptr);
}

void attributesOff()
{
    putScreenCapability(Capability::AttributesOff);
}

void dimOn()
{
    putScreenCapability(Capability::Dim);
}

void showNormalCursor()
{
    putScreenCapability(Capability::NormalCursor);
    std::fflush(stdout);
}

void setVideoAttribute(int attribute)
{
    // In line mode nothing is sent, and the recorded attribute stays as it was.
    if (!fullScreen() || attribute == videoAttribute)
        return;
    // Each change starts from plain, and then only the requested bits are added.
    putScreenCapability(Capability::UnderlineOff);
    putScreenCapability(Capability::AttributesOff);
    if (attribute != VIDEO_PLAIN) {
        bool needStandout = (attribute & VIDEO_STANDOUT) != 0;
        if (attribute & VIDEO_UNDERLINE) {
            const char* underline = screenCapability(Capability::Underline);
            if (underline != nullptr)
                putCapability(underline);
            else
                needStandout = true;
        }
        if (attribute & VIDEO_BLINK) {
            const char* blink = screenCapability(Capability::Blink);
            if (blink != nullptr)
                putCapability(blink);
            else
                needStandout = true;
        }
        // For example, underline with blink (6) on a terminal with smul but no blink sends the
        // underline and then reverse video, or bold when rev is missing.
        if (needStandout)
            putCapability(screenCapability(Capability::Reverse));
    }
    videoAttribute = attribute;
}

void printLine(const char* text, int mode)
{
    std::string all = text ? text : "";
    int width = screenWidth();
    size_t start = 0;
    for (;;) {
        size_t end = all.find('\n', start);
        bool lineFeed = end != std::string::npos;
        std::string piece = all.substr(start, lineFeed ? end - start : std::string::npos);
        // The empty rest after a last line feed is no piece of its own.
        if (!lineFeed && piece.empty() && start > 0)
            break;
        piece = cutPiece(visibleText(piece.c_str()), mode, width);
        switch (mode) {
        case LINE_CENTRED:
            writeText(centredLine(piece, width), false);
            newLine();
            break;
        case LINE_BRACKETED:
            writeText(bracketedLine(piece, width), false);
            newLine();
            break;
        default:
            // Plain text never continues a line that already holds text.
            if (column != 0)
                newLine();
            writeText(piece, false);
            break;
        }
        // Centred and bracketed pieces already ended their line, so a line feed after one adds a
        // blank line: "t\n" centred gives t and then an empty line. In plain mode, "a\nb" leaves
        // the cursor just after b.
        if (lineFeed)
            newLine();
        if (!lineFeed)
            break;
        start = end + 1;
    }
}

void drawHeader(const char* title, bool longHeader, const char* notice)
{
    clearScreen();
    centreAboutLines(longHeader ? -1 : 2);
    if (!longHeader)
        newLine();
    printLine(title ? title : "", LINE_BRACKETED);
    // The long header has no notice line, and its notice argument goes unused.
    if (!longHeader)
        printNoticeLine(notice);
}

void printNoticeLine(const char* notice)
{
    if (notice && *notice)
        printLine(notice, LINE_CENTRED);
    else
        newLine();
}

void printRow(int number, const char* first, const char* second)
{
    writeText(rowText(number, visibleText(first), visibleText(second), screenWidth()), false);
    newLine();
}

bool rowFits()
{
    // For example, with 24 lines and no reserve, rows fit while line is at most 18; BodyReserve(3)
    // lowers this to 15.
    return line + BOTTOM_AREA + bodyReserve < screenHeight();
}

int linesAboveBottom()
{
    return screenHeight() - BOTTOM_AREA - line;
}

// Saving the previous reserve lets nested reserves restore in the reverse order of their
// lifetimes.
BodyReserve::BodyReserve(int lines) : saved(bodyReserve)
{
    bodyReserve = lines;
}

BodyReserve::~BodyReserve()
{
    bodyReserve = saved;
}

void skipToHalfScreen()
{
    if (!fullScreen()) {
        newLine();
        newLine();
        return;
    }
    while (line < screenHeight() / 2)
        newLine();
}

void fillToBottom()
{
    if (!fullScreen()) {
        newLine();
        return;
    }
    while (rowFits())
        newLine();
}
