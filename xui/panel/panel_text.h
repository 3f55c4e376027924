// What the operator-panel boards compute without a display: a screen's
// text cut into font segments (full and blink-off), the mixed colour of a
// light's state, and the placement rules of the two layouts.
#pragma once

#include <string>

// Cell state bits of a screen and state bits of a light.
constexpr int CELL_NORMAL = 0x01;
constexpr int CELL_BLINK = 0x02;
constexpr int CELL_UNDERLINE = 0x04;
constexpr int LED_OFF = 0x01;
constexpr int LED_BLINK = 0x02;
constexpr int LED_WHITE = 0x10;
constexpr int LED_RED = 0x20;
constexpr int LED_GREEN = 0x40;
constexpr int LED_BLUE = 0x80;
constexpr int LED_ORANGE = 0x100;

// A screen text in segments, the form the ScreenState keeps (a plain
// string its owner frees with free()):
//   segment := tag byte, then its characters ('\n' between screen lines)
//   tag byte := SEGMENT_NORMAL (font tag "normal") | SEGMENT_UNDERLINE ("underline")
//             | SEGMENT_CONTROL (cells that hold control bytes; the font tag
//               before it holds again at the next tag byte)
// A control byte (C0, DEL and, in ISO 8859-1 text, C1) draws as nothing in
// the panel's fonts: its cell shows the letter cat -v writes after "^"
// ("[" for ESC, "?" for DEL; for a C1 byte that of the byte less 0x80) in a
// SEGMENT_CONTROL segment, which the boards draw struck through in a colour
// of its own, so that it passes neither for a blank nor for the letter as
// the printer sent it. No other byte below 0x20 but '\n' is in
// the characters.
constexpr char SEGMENT_NORMAL = '\x01';
constexpr char SEGMENT_CONTROL = '\x02';
constexpr char SEGMENT_UNDERLINE = '\x04';
// Font changes after this many segments continue the last segment: the
// text is kept, only its font stays. Control cells are no font change.
constexpr int MAX_SCREEN_SEGMENTS = 100;

struct ScreenTexts {
    std::string full;       // every cell as it is
    std::string blink_off;  // blinking cells blank
    bool blinks = false;    // some cell blinks
};

// The segments of a screen of rows x columns cells; cell (line, column) is
// text byte and state number line x columns + column. Cells beyond
// text_length show a blank, cells beyond state_count have state 1. latin1:
// the text is ISO 8859-1, whose C1 bytes are controls (not so the
// printer's own multibyte text under the Japanese catalog).
ScreenTexts screen_segments(const char* text, int text_length, const int* states,
                            int state_count, int rows, int columns, bool latin1 = true);

// One colour's components, 0 ... 65535.
struct PanelRgb {
    unsigned short red, green, blue;
};
// The colour of a light's state: the components of the named colours whose
// bits are set (named: white, red, green, blue, orange), ORed component by
// component; black without a colour bit.
PanelRgb mix_led_colour(int state, const PanelRgb named[5]);

// Character layout: the pixel where something of a cell's grid index
// starts when it starts mid-cell, (cell x (2 x index + 1)) / 2.
int cell_middle(int cell, int index);
// cell x percentage / 100, truncated.
int cell_percent(int cell, int percentage);
// Picture layout: the offset that centres size in area, (area - size) / 2.
int centred_offset(int area, int size);
