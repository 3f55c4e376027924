// Screen output of the character front end: text written at a tracked
// cursor, the terminal's capabilities (full screen only), lines in their
// modes, the page header, rows, and the fills down to the bottom area.
// Line mode writes plain text 78 columns wide without a height limit.
#pragma once

#include <string>

// W: the terminal's columns less 1 in full screen, 78 in line mode.
int screenWidth();
// H: the terminal's lines in full screen, 30000 in line mode.
int screenHeight();
bool fullScreen();
int cursorLine();
int cursorColumn();

// Writes the text (made visible) and adds its cells to the column.
void writeText(const char* text, bool flush);
void writeText(const std::string& text, bool flush);
// Ends the line: "\r\n" on a terminal (output processing is off in raw
// mode), "\n" elsewhere; line + 1, column 0.
void newLine();
void clearScreen();
void homeCursor();
void beep();
void standoutOn();
void attributesOff();
void dimOn();
void showNormalCursor();
// Video attributes: plain text, or blink, underline and standout combined.
// A panel cell's attribute is the printer's value, whose other bits (light
// colours) have no form on a terminal.
enum VideoAttribute : int {
    VIDEO_PLAIN = 1,
    VIDEO_BLINK = 2,
    VIDEO_UNDERLINE = 4,
    VIDEO_STANDOUT = 8,
};
// Sets the attribute (full screen only); a missing underline or blink is
// shown as standout, which is reverse video or else bold.
void setVideoAttribute(int attribute);

// Splits the text at line feeds and writes each piece in the mode
// (LineMode), a new line after each piece that a line feed followed.
void printLine(const char* text, int mode);
// Clears and draws the about text (two lines, or all of it when long) and
// the title as a bracketed line; the short header ends in a blank line, or
// in the notice when one is given.
void drawHeader(const char* title, bool longHeader, const char* notice = nullptr);
// A line of its own: the notice centred, or a blank line without one.
void printNoticeLine(const char* notice);
void printRow(int number, const char* first, const char* second);
// True while a row fits above the bottom area (line + 5 below H) and the
// lines a BodyReserve keeps free.
bool rowFits();
// The lines from the cursor's line to the bottom area.
int linesAboveBottom();
// While it lives, rows and fills leave that many lines free above the
// bottom area (the printer screens' message area).
class BodyReserve {
public:
    explicit BodyReserve(int lines);
    ~BodyReserve();
    BodyReserve(const BodyReserve&) = delete;
    BodyReserve& operator=(const BodyReserve&) = delete;

private:
    int saved;
};
void skipToHalfScreen();
void fillToBottom();
