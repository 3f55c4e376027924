// Screen segments, light colours and the layout arithmetic of the
// operator-panel boards.
#include "xui/panel/panel_text.h"

namespace {

struct SegmentWriter {
    ScreenTexts& out;
    int segments = 0;

    void start(char tag)
    {
        if (segments >= MAX_SCREEN_SEGMENTS)
            return;
        ++segments;
        out.full += tag;
        out.blink_off += tag;
    }
};

}  // namespace

ScreenTexts screen_segments(const char* text, int text_length, const int* states,
                            int state_count, int rows, int columns)
{
    ScreenTexts out;
    SegmentWriter writer{out};
    writer.start(SEGMENT_NORMAL);
    int previous = 1;
    for (int line = 0; line < rows; ++line) {
        if (line > 0) {
            out.full += '\n';
            out.blink_off += '\n';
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
            if (c < 0x20)
                c = ' ';
            out.full += char(c);
            if (state & CELL_BLINK) {
                out.blink_off += ' ';
                out.blinks = true;
            } else {
                out.blink_off += char(c);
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
