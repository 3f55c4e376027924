// Screen segments, light colours and the layout arithmetic of the
// operator-panel boards.
#include "xui/panel/panel_text.h"

namespace {

// One of the two texts of a screen: its segments, the font tag in force and
// whether a run of control cells is open.
struct SegmentText {
    std::string& out;
    char font = SEGMENT_NORMAL;
    bool control = false;

    void start(char tag)
    {
        out += tag;
        font = tag;
        control = false;
    }
    // A cell: its character, or a control byte's letter in a control run.
    void cell(char c, bool isControl)
    {
        if (isControl && !control)
            out += SEGMENT_CONTROL;
        else if (!isControl && control)
            out += font;
        control = isControl;
        out += c;
    }
    void newline()
    {
        cell('\n', false);
    }
};

// The screens' segments: the font changes (at most MAX_SCREEN_SEGMENTS)
// reach both texts.
struct SegmentWriter {
    SegmentText full, blinkOff;
    int segments = 0;

    void start(char tag)
    {
        if (segments >= MAX_SCREEN_SEGMENTS)
            return;
        ++segments;
        full.start(tag);
        blinkOff.start(tag);
    }
};

// Whether byte c draws as nothing in the panel's fonts.
bool control_byte(unsigned char c, bool latin1)
{
    return c < 0x20 || c == 0x7F || (latin1 && c >= 0x80 && c < 0xA0);
}

// The letter cat -v writes after "^" for a control byte (of the byte less
// 0x80 for a C1 byte).
char control_letter(unsigned char c)
{
    return char((c & 0x7F) ^ 0x40);
}

}  // namespace

ScreenTexts screen_segments(const char* text, int text_length, const int* states,
                            int state_count, int rows, int columns, bool latin1)
{
    ScreenTexts out;
    SegmentWriter writer{{out.full}, {out.blink_off}};
    writer.start(SEGMENT_NORMAL);
    int previous = 1;
    for (int line = 0; line < rows; ++line) {
        if (line > 0) {
            writer.full.newline();
            writer.blinkOff.newline();
        }
        for (int column = 0; column < columns; ++column) {
            long cell = long(line) * columns + column;
            int state = states && cell < state_count ? states[cell] : 1;
            if (state != previous) {
                if (state & CELL_NORMAL)
                    writer.start(SEGMENT_NORMAL);
                if (state & CELL_UNDERLINE)
                    writer.start(SEGMENT_UNDERLINE);
            }
            previous = state;
            unsigned char c = text && cell < text_length ? (unsigned char)text[cell] : ' ';
            bool control = control_byte(c, latin1);
            char shown = control ? control_letter(c) : char(c);
            writer.full.cell(shown, control);
            if (state & CELL_BLINK) {
                writer.blinkOff.cell(' ', false);
                out.blinks = true;
            } else {
                writer.blinkOff.cell(shown, control);
            }
        }
    }
    return out;
}

PanelRgb mix_led_colour(int state, const PanelRgb named[5])
{
    static const int bits[5] = {LED_WHITE, LED_RED, LED_GREEN, LED_BLUE, LED_ORANGE};
    PanelRgb mixed = {0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        if (!(state & bits[i]))
            continue;
        mixed.red |= named[i].red;
        mixed.green |= named[i].green;
        mixed.blue |= named[i].blue;
    }
    return mixed;
}

int cell_middle(int cell, int index)
{
    return (cell * (2 * index + 1)) / 2;
}

int cell_percent(int cell, int percentage)
{
    return int(long(cell) * percentage / 100);
}

int centred_offset(int area, int size)
{
    return (area - size) / 2;
}
