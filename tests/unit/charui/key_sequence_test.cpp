// A terminal's key sequences read whole after their ESC: what is taken as the
// sequence and what is left for the next key.
#include <gtest/gtest.h>

#include <string>

#include "charui/key_sequence.h"

namespace {

struct Case {
    const char* name;
    std::string after;  // the bytes that came after ESC
    bool sequence;      // a key's sequence, not the Escape key alone
    std::string left;   // what the next read gets
};

TEST(KeySequence, TakenWholeAndNoMore)
{
    const Case cases[] = {
        {"Escape alone", "", false, ""},
        {"Up", "[A", true, ""},
        {"Up, then a typed a", "[Aa", true, "a"},
        {"Down, then Enter", "[B\r", true, "\r"},
        {"Home", "[H", true, ""},
        {"Home as a numbered key", "[1~7", true, "7"},
        {"Page Up", "[5~", true, ""},
        {"F5", "[15~e", true, "e"},
        {"Ctrl-Up", "[1;5A1", true, "1"},
        {"F1", "OP", true, ""},
        {"Up in keypad mode", "OAc", true, "c"},
        {"Shift-F1 with its modifier", "O2Pd", true, "d"},
        {"the console's F1", "[[A2", true, "2"},
        {"Alt-a", "aa", true, "a"},
        {"CSI cut short", "[", true, ""},
        {"CSI cut short after parameters", "[1;", true, ""},
        {"SS3 cut short", "O", true, ""},
        {"CSI ended by a control byte", "[1\rx", true, "x"},
        {"parameters without end", "[" + std::string(40, '1') + "a", true,
         std::string(40 - 16, '1') + "a"},
    };
    for (const Case& c : cases) {
        size_t at = 0;
        bool got = readEscapeSequence([&]() -> int {
            return at < c.after.size() ? (unsigned char)c.after[at++] : -1;
        });
        EXPECT_EQ(got, c.sequence) << c.name;
        EXPECT_EQ(c.after.substr(at), c.left) << c.name;
    }
}

}  // namespace
