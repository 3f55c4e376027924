// The picture cache's size choice, folder names and library result names,
// and the IconLabel widget's size and layout rules: what needs no X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "xui/shell/icon_label_p.h"
#include "xui/shell/pictures.h"

namespace {

TEST(PictureCache, SizeForCharacterHeight)
{
    const int cases[][2] = {{0, 10},  {10, 10}, {11, 15}, {15, 15}, {16, 20},
                            {20, 20}, {25, 25}, {26, 30}, {90, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(icon_size_for_char_height(c[0]), c[1]) << "height " << c[0];
}

TEST(PictureCache, SizeDirectoryAndLibraryResultNames)
{
    EXPECT_STREQ(picture_size_directory(25), "/usr/corvane/etc/pixmap/icons/25");
    const char* first = picture_size_directory(10);
    EXPECT_EQ(first, picture_size_directory(30));  // one buffer, overwritten
    EXPECT_STREQ(first, "/usr/corvane/etc/pixmap/icons/30");

    const struct {
        int code;
        const char* name;
    } names[] = {{-4, "XpmColorFailed"}, {-3, "XpmNoMemory"}, {-2, "XpmFileInvalid"},
                 {-1, "XpmOpenFailed"},  {0, "XpmSuccess"},   {1, "XpmColorError"},
                 {-5, nullptr},          {2, nullptr}};
    for (const auto& n : names) {
        char* got = xpm_error_name(n.code);
        if (n.name == nullptr)
            EXPECT_EQ(got, nullptr) << n.code;
        else
            EXPECT_STREQ(got, n.name) << n.code;
        std::free(got);
    }
}

// A part with the geometry that initialize computes from the picture, the
// font and the default margins (2 wide, 1 high, gap 1).
IconLabelPart part(int pw, int ph, const char* label, int lw = 0, int lh = 0, bool top = false)
{
    IconLabelPart p{};
    p.internal_width = 2;
    p.internal_height = 1;
    p.label_gap = 1;
    p.picture.width = static_cast<unsigned short>(pw);
    p.picture.height = static_cast<unsigned short>(ph);
    p.depth = pw != 0 ? 24 : 0;
    p.label = const_cast<char*>(label);
    p.text.width = static_cast<unsigned short>(lw);
    p.text.height = static_cast<unsigned short>(lh);
    p.label_top = top;
    return p;
}

TEST(IconLabel, PreferredSizeAndLayout)
{
    struct Case {
        const char* what;
        IconLabelPart p;
        int width, height;          // preferred
        int layout_w, layout_h;     // laid out at
        int px, py, lx, ly;         // picture and label positions
    };
    const Case cases[] = {
        // 20 x 20 without label: 24 x 22, the picture at (2, 1).
        {"picture alone", part(20, 20, nullptr), 24, 22, 24, 22, 2, 1, 0, 0},
        {"picture alone, larger", part(20, 20, nullptr), 24, 22, 40, 30, 10, 5, 0, 0},
        // Label 30 x 13 under a 20 x 20 picture: 30 wide, 1 + 13 + 1 + 20 high.
        {"label below", part(20, 20, "abc", 30, 13), 30, 35, 30, 35, 5, 1, 0, 22},
        {"label on top", part(20, 20, "abc", 30, 13, true), 30, 35, 30, 35, 5, 14, 0, 0},
        {"label below, taller", part(20, 20, "abc", 30, 13), 30, 35, 30, 45, 5, 6, 0, 32},
        // A narrow label: the picture's width wins and the label is centred.
        {"narrow label", part(20, 20, "", 4, 13), 24, 35, 24, 35, 2, 1, 10, 22},
        {"label alone", part(0, 0, "abc", 30, 13), 30, 14, 30, 14, 15, 1, 0, 1},
        {"nothing", part(0, 0, nullptr), 4, 2, 4, 2, 2, 1, 2, 0},
        // Narrower than the label: its x stays at 0.
        {"squeezed", part(20, 20, "abc", 30, 13), 30, 35, 20, 35, 0, 1, 0, 22},
    };
    for (const Case& c : cases) {
        IconLabelPart p = c.p;
        Dimension w = 0, h = 0;
        iconLabelPreferredSize(p, &w, &h);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        iconLabelLayout(&p, c.layout_w, c.layout_h);
        EXPECT_EQ(p.picture.x, c.px) << c.what;
        EXPECT_EQ(p.picture.y, c.py) << c.what;
        if (p.label != nullptr) {
            EXPECT_EQ(p.text.x, c.lx) << c.what;
            EXPECT_EQ(p.text.y, c.ly) << c.what;
        }
    }
}

}  // namespace
