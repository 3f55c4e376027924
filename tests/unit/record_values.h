// Tests: the values every record the suite writes must read back as they
// were (or be refused clearly), and the locales they are written in. The
// locales a host may lack are compiled with localedef (latin1_locale.h).
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "runtime/visible.h"
#include "tests/unit/latin1_locale.h"

namespace record_values {

// A plain reader of a field: byte by byte, "\\" a backslash, "\xNN" the
// byte ("\x00" none); false for any other backslash.
inline bool plain_read(const std::string& field, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            *out += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '\\') {
            *out += '\\';
            i += 1;
        } else if (i + 3 < field.size() && field[i + 1] == 'x' &&
                   HexDigitValue(field[i + 2]) >= 0 && HexDigitValue(field[i + 3]) >= 0) {
            char c = char(HexDigitValue(field[i + 2]) * 16 + HexDigitValue(field[i + 3]));
            if (c != '\0')
                *out += c;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The locales of the records: C, UTF-8, 8-bit sets, and the multibyte sets
// whose letters may hold a "\" as their second byte. A locale that could
// not be compiled is a null name (the test fails on it).
inline std::vector<const char*> locales()
{
    return {"C",
            "C.UTF-8",
            CompiledLocales::make("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1"),
            CompiledLocales::make("ru_RU.KOI8-R", "ru_RU", "KOI8-R"),
            CompiledLocales::make("ja_JP.EUC-JP", "ja_JP", "EUC-JP"),
            CompiledLocales::make("zh_TW.BIG5", "zh_TW", "BIG5"),
            CompiledLocales::make("zh_CN.GBK", "zh_CN", "GBK"),
            CompiledLocales::make("ja_JP.SHIFT_JIS", "ja_JP", "SHIFT_JIS")};
}

// Letters whose second byte is "\" in Big5 (許), GBK and Shift_JIS (表),
// as bytes: in the other sets they are other characters or none.
const std::string kBig5Letter = "\xb3\x5c";
const std::string kGbkLetter = "\x81\x5c";
const std::string kSjisLetter = "\x95\x5c";

// A letter of the locale's character set by its code point, or "" when the
// set has none.
inline std::string letter(wchar_t c)
{
    char buffer[16];
    std::mbstate_t state{};
    size_t n = std::wcrtomb(buffer, c, &state);
    return n == size_t(-1) || n == 0 ? std::string() : std::string(buffer, n);
}

// The shared list under the locale set now: separators, backslashes and
// typed escapes, controls, invalid and overlong UTF-8, letters with "\" as
// their second byte, the mask, blanks, the empty text, and long values
// past every bound (plain, and of the locale's own letters).
inline std::vector<std::string> values()
{
    std::vector<std::string> v = {
        "pub:lic", "::", ":", "a\\b", "x\\", "\\", "\\\\:\\", "\\x3a", "\\x1b", "\\x00",
        "\\xZZ", "p\x1b[2Jx", "a\nb:c", "\t", "\x7f", "\r\n", "caf\xe9", "\xc3", "\xff\xfe",
        "caf\xc3\xa9", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "tail ", "a b", " ", "end>",
        "********", "*******", "\\x2a*******",
        kBig5Letter, kBig5Letter + "x1b", kBig5Letter + "\\", kBig5Letter + ":" + kBig5Letter,
        kGbkLetter + "x3a", kSjisLetter + "x1b", kSjisLetter + kSjisLetter + "\\\\",
        "\xb3", "\xb3" "x1b",
        std::string(300, 'a'), "10.2.0.9", std::string(300, 'b') + "\n10.2.0.9",
    };
    for (wchar_t c : {L'\u00e9', L'\u042f', L'\u8868', L'\u8a31', L'\u529f'}) {
        std::string one = letter(c);
        if (one.empty())
            continue;
        v.push_back(one);
        std::string run;
        while (run.size() < 300)
            run += one;
        v.push_back(run);
        v.push_back("x" + run);
    }
    return v;
}

}  // namespace record_values
