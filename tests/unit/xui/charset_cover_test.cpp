// Which character set draws a character and which of a face's font sets
// has a font of it, without a display: the locale's character sets in
// their order, each with the level of the first font set that has it, and
// the first set that has a character decides.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "xui/shell/charset_cover.h"

namespace {

// The sets of a UTF-8 locale in its order, as a face of 14 pixels of the
// base fonts has them: ISO 8859-1 in the first font set; the Korean and
// Chinese sets in the given one (the scaled one: 2); every other set in
// the one of its size.
std::vector<CharsetCover::Charset> western(int korean, int chinese)
{
    return {{"ISO8859-1", 0},      {"ISO8859-1", 0},       {"ISO8859-2", 1},
            {"ISO8859-3", 1},      {"ISO8859-4", 1},       {"ISO8859-5", 1},
            {"KOI8-R", 1},         {"ISO8859-7", 1},       {"ISO8859-9", 1},
            {"ISO8859-13", 1},     {"ISO8859-14", 1},      {"ISO8859-15", 1},
            {"JISX0208.1983-0", 1}, {"KSC5601.1987-0", korean}, {"GB2312.1980-0", chinese},
            {"JISX0201.1976-0", 1}, {"ISO10646-1", 1}};
}

// The Korean locale's order: its own set before the Japanese one.
std::vector<CharsetCover::Charset> korean_first()
{
    return {{"ISO8859-1", 0},       {"ISO8859-1", 0},  {"KSC5601.1987-0", 2},
            {"JISX0208.1983-0", 1}, {"GB2312.1980-0", 2}, {"JISX0201.1976-0", 1},
            {"ISO10646-1", 1}};
}

TEST(CharsetCover, FirstSetWithTheCharacterDecides)
{
    struct Case {
        const char* name;
        std::vector<CharsetCover::Charset> order;
        char32_t c;
        int level;
    } cases[] = {
        {"ASCII", western(2, 2), U'a', 0},
        {"Latin-1", western(2, 2), U'\u00E9', 0},
        {"Latin-2", western(2, 2), U'\u0142', 1},
        {"Cyrillic", western(2, 2), U'\u0416', 1},
        {"Greek", western(2, 2), U'\u03A9', 1},
        {"a kanji the Japanese set has first", western(2, 2), U'\u6253', 1},
        {"katakana", western(2, 2), U'\u30A2', 1},
        {"half-width katakana", western(2, 2), U'\uFF71', 1},
        {"Hangul", western(2, 2), U'\uD55C', 2},
        {"a Chinese character only the Chinese set has", western(2, 2), U'\u8FD9', 2},
        {"pinyin only the Chinese set has", western(2, 2), U'\u01DA', 2},
        {"Hangul at the face's size", western(1, 2), U'\uD55C', 1},
        {"Hebrew: ISO 10646", western(2, 2), U'\u05E9', 1},
        {"Thai: ISO 10646", western(2, 2), U'\u0E01', 1},
        {"beyond 16 bits", western(2, 2), U'\U0001F5A8', 1},
        {"kanji: the Korean set comes first", korean_first(), U'\u6253', 2},
        {"katakana: the Korean set comes first", korean_first(), U'\u30A2', 2},
        {"Latin-1 before the Korean set", korean_first(), U'\u00DF', 0},
        {"no set has it", {{"ISO8859-1", 0}, {"KSC5601.1987-0", 2}}, U'\u05E9', 0},
        {"a set no converter knows is passed over",
         {{"ISO8859-1", 0}, {"FOO-1", 2}, {"JISX0208.1983-0", 1}}, U'\u6253', 1},
    };
    for (Case& c : cases) {
        CharsetCover cover(c.order);
        EXPECT_EQ(cover.level_of(c.c), c.level) << c.name;
        EXPECT_EQ(cover.level_of(c.c), c.level) << c.name << " (asked again)";
    }
}

TEST(CharsetCover, SetsAsConvertersWriteThem)
{
    struct Case {
        const char* set;
        char32_t c;
        int has;
    } cases[] = {
        {"ISO8859-1", U'a', 1},
        {"iso8859-1", U'\u00FC', 1},
        {"ISO8859-2", U'a', 0},
        {"ISO8859-2", U'\u0142', 1},
        {"ISO8859-5", U'\u0416', 1},
        {"KOI8-R", U'\u0416', 1},
        {"MICROSOFT-CP1251", U'\u0416', 1},
        {"ISO8859-7", U'\u0416', 0},
        {"JISX0208.1983-0", U'\u6253', 1},
        {"JISX0208.1983-0", U'\u00E9', 0},  // only in the supplementary set
        {"JISX0201.1976-0", U'\uFF71', 1},
        {"JISX0201.1976-0", U'a', 0},
        {"KSC5601.1987-0", U'\uD55C', 1},
        {"GB2312.1980-0", U'\uD55C', 0},
        {"GB2312.1980-0", U'\u8FD9', 1},
        {"GBK-0", U'\u8FD9', 1},
        {"BIG5-0", U'\u9019', 1},
        {"ISO10646-1", U'\U0001F5A8', 1},
        {"FOO-1", U'\u00E9', -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charset_has(c.set, c.c), c.has) << c.set << " U+" << std::hex << unsigned(c.c);
}

// The place of the set that draws a character in the locale's order.
TEST(CharsetCover, SetOfCharacter)
{
    struct Case {
        const char* name;
        char32_t c;
        int set;
    } cases[] = {
        {"ASCII: ISO 8859-1", U'a', 0},
        {"Latin-1: ISO 8859-1", U'\u00FC', 0},
        {"Latin-2", U'\u0142', 2},
        {"Cyrillic: ISO 8859-5 before KOI8-R", U'\u0416', 5},
        {"kanji: the Japanese set", U'\u6253', 12},
        {"Hangul: the Korean set", U'\uD55C', 13},
        {"a Chinese character only the Chinese set has", U'\u8FD9', 14},
        {"half-width katakana", U'\uFF71', 15},
        {"Hebrew: ISO 10646", U'\u05E9', 16},
    };
    CharsetCover cover(western(2, 2));
    for (const Case& c : cases)
        EXPECT_EQ(cover.set_of(c.c), c.set) << c.name;
    CharsetCover none({{"ISO8859-1", 0}});
    EXPECT_EQ(none.set_of(U'\uD55C'), -1);
}

TEST(CharsetCover, TextInRuns)
{
    using Runs = std::vector<SetRun>;
    struct Case {
        const char* name;
        std::string text;
        Runs runs;
    } cases[] = {
        {"Latin", "Caf\u00e9 2", {{"Caf\u00e9 2", 0}}},
        {"Hangul after Latin, ASCII staying with it", "ab\ud55c\uad6dc",
         {{"ab", 0}, {"\ud55c\uad6dc", 13}}},
        {"Latin after Hangul", "\ud55ca \u00e9", {{"\ud55ca ", 13}, {"\u00e9", 0}}},
        {"Korean, then Chinese", "\ud55c \u8fd9", {{"\ud55c ", 13}, {"\u8fd9", 14}}},
        {"a text beginning with Cyrillic", "\u0416a", {{"\u0416a", 5}}},
        {"a byte of no character stays in its run", "\ud55c\xff" "a", {{"\ud55c\xff" "a", 13}}},
        {"empty", "", {}},
    };
    CharsetCover cover(western(2, 2));
    for (Case& c : cases)
        EXPECT_EQ(runs_by_set(cover, c.text), c.runs) << c.name;
}

// The font set a text needs: the highest of its characters'.
TEST(CharsetCover, LevelOfText)
{
    struct Case {
        const char* name;
        std::string text;
        int level;
    } cases[] = {
        {"ASCII", "lp1", 0},
        {"Latin-1", "B\u00fcro", 0},
        {"Cyrillic in a Latin-1 text", "B\u00fcro \u0416", 1},
        {"Hangul after Cyrillic", "\u0416 \ud55c", 2},
        {"a byte of no character", "a\xff", 0},
        {"empty", "", 0},
    };
    CharsetCover cover(western(2, 2));
    for (const Case& c : cases)
        EXPECT_EQ(cover.level_of(c.text), c.level) << c.name;
    CharsetCover first({{"ISO8859-1", 0}, {"KSC5601.1987-0", 0}});
    EXPECT_EQ(first.level_of("\ud55c"), 0);
}

}  // namespace
