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
// The characters never hold a byte below 0x20 other than '\n': such bytes
// are shown as blanks. Segments may be empty.
constexpr char SEGMENT_NORMAL = '\x01';
constexpr char SEGMENT_UNDERLINE = '\x04';
// Font changes after this many segments continue the last segment: the
// text is kept, only its font stays.
constexpr int MAX_SCREEN_SEGMENTS = 100;

struct ScreenTexts {
    std::string full;       // every cell as it is
    std::string blink_off;  // blinking cells blank
    bool blinks = false;    // some cell blinks
};

// The segments of a screen of rows x columns cells; cell (line, column) is
// text byte and state number line x columns + column. Cells beyond
// text_length show a blank, cells beyond state_count have state 1.
ScreenTexts screen_segments(const char* text, int text_length, const int* states,
                            int state_count, int rows, int columns);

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
