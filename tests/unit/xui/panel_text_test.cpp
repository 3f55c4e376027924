// Unit tests of the operator-panel boards' pure logic: screen texts in
// font segments with their blink-off form, light colours, layout numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xui/panel/panel_text.h"

namespace {

// A segment string written readably: "N", "U" and "C" stand for the tag
// bytes.
std::string readable(const std::string& segments)
{
    std::string out;
    for (char c : segments)
        out += c == SEGMENT_NORMAL      ? 'N'
               : c == SEGMENT_UNDERLINE ? 'U'
               : c == SEGMENT_CONTROL   ? 'C'
                                        : c;
    return out;
}

TEST(ScreenSegments, FontSegmentsAndBlinkOffText)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> states;
        int rows, columns;
        const char* full;
        const char* blink_off;  // null: nothing blinks
    };
    const Case cases[] = {
        {"all normal", "ABCD", {1, 1, 1, 1}, 2, 2, "NAB\nCD", nullptr},
        {"no states at all", "ABCD", {}, 1, 4, "NABCD", nullptr},
        {"underline run", "ABCD", {1, 4, 4, 1}, 1, 4, "NAUBCND", nullptr},
        {"normal and underline start two segments", "AB", {5, 1}, 1, 2, "NNUANB", nullptr},
        {"blink alone keeps the font", "ABC", {1, 2, 1}, 1, 3, "NABNC", "NA NC"},
        {"blinking underline", "ABC", {1, 6, 6}, 1, 3, "NAUBC", "NAU  "},
        {"change carried across lines", "ABCD", {1, 4, 4, 4}, 2, 2, "NAUB\nCD", nullptr},
        {"normal and blinking", "ABCD", {3, 3, 1, 1}, 2, 2, "NNAB\nNCD", "NN  \nNCD"},
        {"cells beyond the text are blank", "AB", {1, 1, 1}, 1, 4, "NAB  ", nullptr},
        // Control cells show their letters in a control run; the font
        // before it holds again after it.
        {"ESC BEL CR BS", "A\x1b\x07\r\bB", {}, 1, 6, "NAC[GMHNB", nullptr},
        {"tab and line feed", "A\tB\n", {}, 1, 4, "NACINBCJ", nullptr},
        {"DEL", "\x7f", {}, 1, 1, "NC?", nullptr},
        {"control run in an underlined segment", "A\x1b" "B", {4, 4, 4}, 1, 3, "NUAC[UB",
         nullptr},
        {"font change at a control cell", "\x1b\x1b" "B", {1, 4, 4}, 1, 3, "NC[UC[UB", nullptr},
        {"control run ends before a new line", "\x1b\x1b" "AB", {}, 2, 2, "NC[[N\nAB", nullptr},
        {"blinking control cell blank when off", "A\x1b", {1, 3}, 1, 2, "NANC[", "NAN "},
        {"typed caret letters stay plain", "[GMH", {}, 1, 4, "N[GMH", nullptr},
    };
    for (const Case& c : cases) {
        ScreenTexts t = screen_segments(c.text, int(std::string(c.text).size()),
                                        c.states.empty() ? nullptr : c.states.data(),
                                        int(c.states.size()), c.rows, c.columns);
        EXPECT_EQ(readable(t.full), c.full) << c.name;
        EXPECT_EQ(t.blinks, c.blink_off != nullptr) << c.name;
        if (c.blink_off)
            EXPECT_EQ(readable(t.blink_off), c.blink_off) << c.name;
    }
}

TEST(ScreenSegments, HighBytesKeptAsTheyStand)
{
    const char text[] = "\xe9t\xe9";
    ScreenTexts t = screen_segments(text, 3, nullptr, 0, 1, 3);
    EXPECT_EQ(t.full, std::string(1, SEGMENT_NORMAL) + "\xe9t\xe9");
}

// C1 bytes are controls in ISO 8859-1 text, and bytes of the printer's own
// multibyte text under the Japanese catalog.
TEST(ScreenSegments, C1BytesByTheTextsSet)
{
    const char text[] = "\x9b\x88\xa0";
    EXPECT_EQ(readable(screen_segments(text, 3, nullptr, 0, 1, 3).full), "NC[HN\xa0");
    EXPECT_EQ(readable(screen_segments(text, 3, nullptr, 0, 1, 3, false).full),
              "N\x9b\x88\xa0");
}

TEST(ScreenSegments, SegmentsAreBoundedButNoTextIsLost)
{
    // Every cell changes font: 400 changes, at most MAX_SCREEN_SEGMENTS tags.
    const int n = 400;
    std::string text(n, 'x');
    std::vector<int> states(n);
    for (int i = 0; i < n; ++i)
        states[i] = i % 2 ? 4 : 1;
    ScreenTexts t = screen_segments(text.c_str(), n, states.data(), n, 4, 100);
    int tags = 0, characters = 0;
    for (char c : t.full)
        (c == SEGMENT_NORMAL || c == SEGMENT_UNDERLINE) ? ++tags : c == 'x' ? ++characters : 0;
    EXPECT_EQ(tags, MAX_SCREEN_SEGMENTS);
    EXPECT_EQ(characters, n);
}

TEST(ScreenSegments, ControlCellsBeyondTheSegmentBound)
{
    // Past the bound of font changes every control cell still shows as one,
    // and the cells after it in the font that holds.
    const int n = 400;
    std::string text;
    std::vector<int> states(n);
    for (int i = 0; i < n; ++i) {
        text += i % 2 ? '\x1b' : 'x';
        states[i] = i % 4 < 2 ? 1 : 4;
    }
    std::string full = screen_segments(text.c_str(), n, states.data(), n, 4, 100).full;
    // The last font started, at cell 198, is underline.
    EXPECT_EQ(readable(full.substr(full.size() - 6)), "C[UxC[");
    EXPECT_EQ(std::count(full.begin(), full.end(), SEGMENT_CONTROL), n / 2);
}

TEST(LedColour, ColourBitsMixByOr)
{
    const PanelRgb named[5] = {
        {0xffff, 0xffff, 0xffff},  // white
        {0xffff, 0, 0},            // red
        {0, 0xffff, 0},            // green
        {0, 0, 0xffff},            // blue
        {0xffff, 0xa5a5, 0},       // orange
    };
    struct Case {
        int state;
        PanelRgb want;
    };
    const Case cases[] = {
        {0x00, {0, 0, 0}},                 // no colour bit: black
        {0x20, {0xffff, 0, 0}},
        {0x60, {0xffff, 0xffff, 0}},       // red and green
        {0x42, {0, 0xffff, 0}},            // blinking green
        {0x1c0, {0xffff, 0xffff, 0xffff}}, // green, blue, orange
        {0x0c, {0, 0, 0}},                 // bits that are not colours
    };
    for (const Case& c : cases) {
        PanelRgb got = mix_led_colour(c.state, named);
        EXPECT_EQ(got.red, c.want.red) << std::hex << c.state;
        EXPECT_EQ(got.green, c.want.green) << std::hex << c.state;
        EXPECT_EQ(got.blue, c.want.blue) << std::hex << c.state;
    }
}

TEST(PanelLayout, CellAndPictureArithmetic)
{
    EXPECT_EQ(cell_middle(6, 0), 3);
    EXPECT_EQ(cell_middle(7, 2), 17);  // 7 x 5 / 2
    EXPECT_EQ(cell_percent(6, 100), 6);
    EXPECT_EQ(cell_percent(6, 1000), 60);
    EXPECT_EQ(cell_percent(13, 150), 19);  // truncated
    EXPECT_EQ(centred_offset(405, 300), 52);
    EXPECT_EQ(centred_offset(280, 151), 64);
}

}  // namespace
