// Outside text and its shown forms: one row per output (a message on a
// terminal, a file field, a log line, a printer's responses), the port
// character, and the panel's cells.
#include <gtest/gtest.h>

#include <string>

#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

struct Form {
    const char* name;
    ShownForm (OutsideText::*form)() const;
};
const Form kForms[] = {
    {"terminal", &OutsideText::terminal}, {"file field", &OutsideText::fileField}, {"log line", &OutsideText::logLine},
    {"log text", &OutsideText::logText},
};

// Under UTF-8: each text in each form. A text typed as the written-out
// form of a character never shows as the text that holds the character.
TEST(OutsideText, EachOutputsForm)
{
    struct Case {
        const char* name;
        std::string raw;
        // terminal and file field are one form; log line; log text
        std::string terminal, logLine, logText;
    } cases[] = {
        {"plain", "lp1 office", "lp1 office", "lp1 office", "lp1 office"},
        {"escape", "lp\x1b[2Jx", "lp\\x1b[2Jx", "lp\\x1b[2Jx", "lp\\x1b[2Jx"},
        {"typed as the escape's form", "lp\\x1b[2Jx", "lp\\\\x1b[2Jx", "lp\\\\x1b[2Jx",
         "lp\\\\x1b[2Jx"},
        {"line feed", "lp\nZ", "lp\\x0aZ", "lp\\x0aZ", "lp\nZ"},
        {"typed as the line feed's form", "lp\\x0aZ", "lp\\\\x0aZ", "lp\\\\x0aZ", "lp\\\\x0aZ"},
        {"zero-width space", "lp\xe2\x80\x8bx", "lp\\xe2\\x80\\x8bx", "lp\\xe2\\x80\\x8bx",
         "lp\\xe2\\x80\\x8bx"},
        {"typed as a window's form of it", "lp<U+200B>x", "lp<U+200B>x", "lp<U+200B>x",
         "lp<U+200B>x"},
        {"right-to-left override", "lp\xe2\x80\xaegnp.exe", "lp\\xe2\\x80\\xaegnp.exe",
         "lp\\xe2\\x80\\xaegnp.exe", "lp\\xe2\\x80\\xaegnp.exe"},
        {"typed caret form", "lp^[x", "lp^[x", "lp^[x", "lp^[x"},
        {"no-break space", "lp\xc2\xa0" "1", "lp\\xc2\\xa01", "lp\xc2\xa0" "1", "lp\xc2\xa0" "1"},
        {"hair space", "lp\xe2\x80\x8a" "1", "lp\\xe2\\x80\\x8a1", "lp\xe2\x80\x8a" "1",
         "lp\xe2\x80\x8a" "1"},
        {"trailing blank", "lp1 ", "lp1\\x20", "lp1 ", "lp1 "},
        {"last cut mark", "lp>", "lp\\x3e", "lp>", "lp>"},
        {"letters", "T\xc3\xbcr\xc3\xa9", "T\xc3\xbcr\xc3\xa9", "T\xc3\xbcr\xc3\xa9",
         "T\xc3\xbcr\xc3\xa9"},
        {"empty", "", "", "", ""},
    };
    CharacterSet set("C.UTF-8");
    ASSERT_TRUE(set.ok());
    for (const Case& c : cases) {
        OutsideText text(c.raw);
        EXPECT_EQ(text.bytes(), c.raw) << c.name;
        for (const Form& f : kForms) {
            const std::string& want = f.form == &OutsideText::logLine   ? c.logLine
                                      : f.form == &OutsideText::logText ? c.logText
                                                                        : c.terminal;
            EXPECT_EQ((text.*f.form)().str(), want) << c.name << ", " << f.name;
        }
    }
    EXPECT_EQ(OutsideText(static_cast<const char*>(nullptr)).bytes(), "");
    EXPECT_EQ(OutsideText(std::string("a\0b", 3)).logLine().str(), "a\\x00b");
    // A record's field never holds its separator as it came.
    EXPECT_EQ(OutsideText("memo:root:9\\x3a").recordField(':').str(), "memo\\x3aroot\\x3a9\\\\x3a");
}

// Whatever a message or a file line is made of, outside text in it is one
// line: only the log text of a printer's responses keeps its line feeds.
TEST(OutsideText, OnlyResponsesKeepTheirLines)
{
    std::string every;
    for (int b = 1; b < 256; ++b)
        every += char(b);
    for (const char* locale : {"C", "C.UTF-8"}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok());
        for (const Form& f : kForms) {
            std::string shown = (OutsideText(every).*f.form)().str();
            bool lines = f.form == &OutsideText::logText;
            EXPECT_EQ(shown.find('\n') != std::string::npos, lines) << locale << ", " << f.name;
            EXPECT_EQ(shown.find('\r'), std::string::npos) << locale << ", " << f.name;
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << locale << ", " << f.name;
        }
    }
}

TEST(OutsideText, PortCharacters)
{
    struct Case {
        char port, shown;
    } cases[] = {{'1', '1'}, {'a', 'a'}, {' ', ' '}, {'\n', '?'}, {'\x1b', '?'},
                 {'\x7f', '?'}, {char(0xe9), '?'}, {'\\', '\\'}, {'\0', '?'}};
    for (const Case& c : cases)
        EXPECT_EQ(ShownChar(c.port).value(), c.shown) << int(c.port);
}

// The blanks that are none, at the edges of their ranges: written out in
// a name, as the characters beside them are not.
TEST(OutsideText, BlankLookAlikes)
{
    struct Case {
        unsigned cp;
        bool lookAlike;
    } cases[] = {
        {0x00A0, true},  {0x00A1, false}, {0x1FFF, false}, {0x2000, true},  {0x2005, true},
        {0x200A, true},  {0x200B, false}, {0x202E, false}, {0x202F, true},  {0x2030, false},
        {0x205E, false}, {0x205F, true},  {0x2060, false}, {0x27FF, false}, {0x2800, true},
        {0x2801, false}, {0x2FFF, false}, {0x3000, true},  {0x3001, false}, {0x0020, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlankLookAlike(c.cp), c.lookAlike) << std::hex << c.cp;
}

// The panel's ISO 8859-1 bytes in the locale's character set, a cell each.
TEST(OutsideText, PanelCellsInTheLocalesSet)
{
    const char* latin1 = Latin1Locale::name();
    const char* koi8 = CompiledLocales::make("ru_RU.KOI8-R", "ru_RU", "KOI8-R");
    ASSERT_NE(latin1, nullptr);
    ASSERT_NE(koi8, nullptr);
    struct Case {
        const char* locale;
        unsigned char byte;
        std::string cell;
    } cases[] = {
        {"C.UTF-8", 0xfc, "\xc3\xbc"},          // ü
        {"C.UTF-8", 0xd6, "\xc3\x96"},          // Ö
        {"C.UTF-8", 0x1b, "\xef\xbf\xbd"},      // a control byte: the replacement mark
        {"C.UTF-8", 0x85, "\xef\xbf\xbd"},
        {"latin1", 0xfc, "\xfc"},
        {"latin1", 0x1b, "?"},
        {"koi8", 0xfc, "?"},                    // KOI8-R has no ü
        {"koi8", 0xf7, "\x9f"},                 // ÷ is KOI8-R's 0x9F
        {"koi8", 'A', "A"},
        {"C", 0xfc, "?"},
        {"C", 'A', "A"},
    };
    for (const Case& c : cases) {
        std::string name = c.locale;
        CharacterSet set(name == "latin1" ? latin1 : name == "koi8" ? koi8 : c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(Latin1TerminalCell(c.byte), c.cell) << c.locale << " " << int(c.byte);
    }
}

// Messages take outside text in its shown form (what does not compile is
// checked by tests/unit/runtime/message_arguments.py).
TEST(OutsideText, MessagesTakeTheShownForm)
{
    NLSFillTable();
    OutsideText name("lp\n\x1b");
    char* text = NLSFormat(msg::GENCantAddSecondTime, name.terminal(), ShownChar('\x07'));
    ASSERT_NE(text, nullptr);
    std::string shown = text;
    NLSFree(text);
    EXPECT_NE(shown.find("lp\\x0a\\x1b"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
}

}  // namespace
