// The panel's screens, lights and keys put into the character grid. The
// first element that puts a visible character into a cell keeps it: screens
// first, then lights, then keys.
#include "charui/panel_fill.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "charui/screen.h"
#include "model/oppanel.h"

namespace {

// A null label or the label "*" writes nothing.
bool noLabel(const char* label)
{
    return label == nullptr || std::strcmp(label, "*") == 0;
}

void putScreen(PanelGrid& grid, const ScreenDef& screen, OutsideRef text,
               const unsigned char* attributes)
{
    // Both buffers are released with std::free on every return.
    std::unique_ptr<char, decltype(&std::free)> chars(get_screen_text(text.bytes(), &screen.text),
                                                      &std::free);
    int length = screen.text.length;
    std::unique_ptr<int, decltype(&std::free)> states(
        get_span_states(attributes, &screen.attributes, length), &std::free);
    int x = screen.grid_column;
    int y = screen.grid_row;
    // The text is laid out row by row, columns cells to a row, and stops at the text length: 2
    // rows of 16 with length 20 fill row 0 and four cells of row 1. Without text nothing is
    // written inside the frame; without attribute states each cell is plain.
    for (int row = 0; chars && row < screen.rows; ++row)
        for (int column = 0; column < screen.columns; ++column) {
            int at = row * screen.columns + column;
            if (at >= length)
                break;
            grid.put(x + column, y + row, chars.get()[at], states ? states.get()[at] : VIDEO_PLAIN);
        }
    int right = x + screen.columns;
    int bottom = y + screen.rows;
    // The frame lies one cell outside the screen area on every side; cells off the grid are
    // dropped by put, and a cell already holding a visible character keeps it.
    grid.put(x - 1, y - 1, '+', VIDEO_PLAIN);
    grid.put(right, y - 1, '+', VIDEO_PLAIN);
    grid.put(x - 1, bottom, '+', VIDEO_PLAIN);
    grid.put(right, bottom, '+', VIDEO_PLAIN);
    for (int column = 0; column < screen.columns; ++column) {
        grid.put(x + column, y - 1, '-', VIDEO_PLAIN);
        grid.put(x + column, bottom, '-', VIDEO_PLAIN);
    }
    for (int row = 0; row < screen.rows; ++row) {
        grid.put(x - 1, y + row, '|', VIDEO_PLAIN);
        grid.put(right, y + row, '|', VIDEO_PLAIN);
    }
}

void putLight(PanelGrid& grid, const LedDef& led, const unsigned char* attributes)
{
    // State 1 is also the value used when no attribute states are available; it draws "_" plainly,
    // while any other state draws "#" or "*" by the indicator with the state itself as the video
    // attribute.
    int state = 1;
    if (int* states = get_span_states(attributes, &led.state, 1)) {
        state = states[0];
        std::free(states);
    }
    if (state == 1)
        grid.put(led.grid_column, led.grid_row, '_', VIDEO_PLAIN);
    else
        grid.put(led.grid_column, led.grid_row, led.indicator == 0 ? '#' : '*', state);
    if (!noLabel(led.label))
        grid.putText(led.label_column, led.label_row, led.label, VIDEO_PLAIN);
}

}  // namespace

std::vector<int> fillPanelGrid(PanelGrid& grid, const OpPanelDef* definition, OutsideRef text,
                               const unsigned char* attributes)
{
    // Entry 0 is a placeholder so that the key numbered k is at index k.
    std::vector<int> keys(1, 0);
    if (definition == nullptr)
        return keys;
    if (definition->screens != nullptr)
        for (int i = 0; i < definition->screens->count; ++i)
            putScreen(grid, definition->screens->items[i], text, attributes);
    if (definition->leds != nullptr)
        for (int i = 0; i < definition->leds->count; ++i)
            putLight(grid, definition->leds->items[i], attributes);
    if (definition->keys != nullptr)
        for (int k = 0; k < definition->keys->count; ++k) {
            const KeyDef& key = definition->keys->items[k];
            keys.push_back(key.code);
            char number[16];
            // The number is written one column left of the key's own column: key 3 at column 10
            // writes "[3]" in columns 9 to 11.
            std::snprintf(number, sizeof number, "[%d]", k + 1);
            grid.putText(key.grid_column - 1, key.grid_row, number, VIDEO_PLAIN);
            if (!noLabel(key.label))
                grid.putText(key.label_column, key.label_row, key.label, VIDEO_PLAIN);
        }
    return keys;
}
