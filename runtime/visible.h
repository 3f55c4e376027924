// The one rule by which text from printers, the server and the network is
// made visible before it reaches a terminal, the console, a mail or a log:
// what the locale's character set prints stands, control characters, what
// draws as nothing and bytes of no character are written out. X windows,
// which are no terminals, have a rule of their own: text shows as typed,
// and only what could mislead on a screen is written out.
#pragma once

#include <cstddef>
#include <string>

// Whether the character set of the locale (LC_CTYPE) is UTF-8.
bool LocaleIsUtf8();

// Whether code point cp never stands: the C1 controls; the default-ignorable
// code points (GNU libunistring's property: what draws as nothing, so that
// "lp<U+200B>x" would pass for "lpx": soft hyphen, combining grapheme
// joiner, the Arabic letter mark, the Hangul fillers, Khmer inherent
// vowels, Mongolian variation selectors and vowel separator, zero-width
// space, non-joiner and joiner, the directional marks, embeddings,
// overrides and isolates, word joiner and the invisible operators,
// variation selectors, the byte-order mark, shorthand format controls,
// musical beams and phrases, tag characters, the planes' reserved
// ignorables); and the line and paragraph separators, which break a line.
bool HiddenCodePoint(unsigned cp);

// Whether code point cp draws as a blank but is none, so that a name holding
// it passes for one with a plain blank (no-break and typographic spaces, the
// Braille pattern blank, the ideographic space, ...).
bool BlankLookAlike(unsigned cp);

// How a character that is made visible is written, byte by byte.
enum class VisibleForm {
    // "^" and the byte + 64 for C0 controls ("^M"), "^?" for DEL; bytes of
    // 0x80 and above "M-" and the form of the byte - 128 ("M-^[" for 0x9B,
    // "M-i" for 0xE9), as cat -v writes them.
    Caret,
    // "\xNN" for every byte.
    Hex,
    // As Hex, for lines of logs, notices, mails and records: a backslash of
    // the text is written "\\", so that no text typed as "\x1b" passes for
    // the byte it names.
    Quoted,
    // As Hex, for names on terminals: a backslash of the text is written
    // "\\", so that no text typed as "\x1b" passes for the byte it names;
    // a character that draws as a blank but is none (no-break space, en
    // space, Braille blank, ...) is written out, so that it never passes for
    // a plain blank; and the text never ends in what a terminal shows as
    // nothing or as the lists' cut mark: its trailing blanks and a last ">"
    // are written out too ("lp1\x20", "lp\x3e").
    Escaped,
};

// Walks a text character by character as a terminal shows it. C0 controls
// and DEL never stand. A character of the locale's character set (LC_CTYPE:
// UTF-8, ISO 8859-1, ...) stands when the locale prints it and knows its
// width, unless it is a C1 control (U+0080..U+009F), a default-ignorable
// code point (zero-width space, joiners, byte-order mark, word joiner, soft
// hyphen, the directional marks, embeddings, overrides and isolates,
// variation selectors, tag characters, ...: what draws as nothing) or the
// line or paragraph separator; a byte of no character does not. Under C no
// byte of 0x80 and above is a character. A character that takes no room of
// its own (a combining mark) stands only after one that stands and takes
// room, which it is drawn on; anywhere else it is written out, so that it
// never joins a column's neighbour.
class TerminalCharacters {
public:
    struct Character {
        size_t length;  // bytes, at least 1
        bool stands;
        int cells;  // the terminal's cells of a character that stands
        bool blankLookAlike = false;  // stands, and draws as a blank but is none
    };
    Character next(const unsigned char* p, size_t left);

private:
    bool base_ = false;
    bool utf8_ = LocaleIsUtf8();
};

// The text with every character that may not stand written in the form;
// the bytes listed in keep (such as "\n") stand as well.
std::string MakeVisible(const char* data, size_t len, VisibleForm form, const char* keep = "");
std::string MakeVisible(const std::string& text, VisibleForm form, const char* keep = "");
// One byte in the form (for callers that lay text out themselves).
void AppendVisibleByte(std::string& out, unsigned char byte, VisibleForm form);
// Where text that arrives in pieces may be cut: the longest front of at
// most room bytes that ends between two characters of the locale (a byte
// of no character counts as one), so that a character is never split. A
// character that the end of data leaves incomplete is not taken: the next
// piece may complete it.
size_t WholeCharacters(const char* data, size_t len, size_t room);
// The bytes of the locale's character at p (UTF-8, ISO 8859-1, EUC-JP,
// Big5, GBK, Shift_JIS, ...), at least 1: a byte of no character, or of
// one that left cuts short, counts as one. A reader of a written-out form
// walks the text by it, so that the second byte of a letter ("\" in Big5,
// GBK and Shift_JIS) is never taken for a character of its own.
size_t CharacterLength(const char* p, size_t left);
// A shown text made fit for a field of a record that a plain reader takes
// byte by byte: a letter whose later bytes hold a backslash (Big5, GBK,
// Shift_JIS) written out "\\xNN" byte by byte, so that no reader takes
// its second byte for the start of an escape.
std::string SplitLettersWrittenOut(const std::string& shown);
// A written-out text read back (the fields of records: host
// specifications, lanscout's printer database): character by character in
// the locale's character set, "\\\\" a backslash, "\\xNN" (two hex digits)
// that byte, "\\x00" no byte; any other backslash stands as it is.
std::string ReadWrittenOut(const std::string& field);
// A text bounded to at most room bytes: the whole text when it fits, else
// its longest front that ends between two characters of the locale, so
// that a bound never splits a letter.
std::string CutToCharacters(const std::string& text, size_t room);

// ---- columns in X windows -------------------------------------------------------
// The columns a text takes on the screen: one per character, its width for
// a wide or combining character of the locale.
size_t ScreenColumns(const std::string& text);
// The text cut at a character boundary to at most columns and padded with
// blanks to exactly columns (as "%-N.Ns" does for bytes).
std::string ScreenField(const std::string& text, size_t columns);
// The value of a hexadecimal digit (either case), or -1.
int HexDigitValue(char c);
