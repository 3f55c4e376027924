// The locale's character sets as converters of this host know them, and
// which characters of a text fall in a set without a font.
#include "xui/shell/charset_cover.h"

#include <iconv.h>
#include <unistr.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace {

enum class Match {
    Whole,     // the prefix is the whole name
    Prefix,    // any name beginning with it
    Numbered,  // any name beginning with it, the rest of which ends the converter's name
};

// How the converter of a character set writes the characters the set has
// (the others it cannot write): length in bytes and the first byte's range.
struct SetForm {
    const char* prefix;  // of the X name, lower case
    Match match;
    const char* converter;
    size_t length;
    unsigned char first_low, first_high;
};

//  X name                               converter    bytes  first byte
const SetForm kForms[] = {
    {"iso8859-", Match::Numbered, "ISO-8859-", 1, 0xA0, 0xFF},  // the right half
    {"koi8-r", Match::Whole, "KOI8-R", 1, 0x80, 0xFF},
    {"koi8-u", Match::Whole, "KOI8-U", 1, 0x80, 0xFF},
    {"microsoft-cp125", Match::Numbered, "CP125", 1, 0x80, 0xFF},
    {"tis620", Match::Prefix, "TIS-620", 1, 0xA0, 0xFF},
    {"jisx0201.1976-0", Match::Whole, "SHIFT_JIS", 1, 0xA1, 0xDF},  // kana, the right half
    {"jisx0208.", Match::Prefix, "EUC-JP", 2, 0xA1, 0xFE},
    {"jisx0212.1990-0", Match::Whole, "EUC-JP", 3, 0x8F, 0x8F},
    {"ksc5601.1987-0", Match::Whole, "EUC-KR", 2, 0xA1, 0xFE},
    {"gb2312.1980-0", Match::Whole, "EUC-CN", 2, 0xA1, 0xFE},
    {"gbk-0", Match::Whole, "GBK", 2, 0x81, 0xFE},
    {"big5-0", Match::Whole, "BIG5", 2, 0x81, 0xFE},
    {"big5.eten-0", Match::Whole, "BIG5", 2, 0x81, 0xFE},
    {"big5hkscs-0", Match::Whole, "BIG5-HKSCS", 2, 0x81, 0xFE},
};

std::string lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The converter from UTF-32 to the named encoding, opened once; null when
// this host has none.
iconv_t converter(const std::string& name)
{
    static std::map<std::string, iconv_t> opened;
    auto it = opened.find(name);
    if (it == opened.end())
        it = opened.emplace(name, iconv_open(name.c_str(), "UTF-32LE")).first;
    return it->second;
}

// Whether the converter writes the character in the set's form.
int written_in(const SetForm& form, const std::string& name, char32_t c)
{
    iconv_t cd = converter(name);
    if (cd == iconv_t(-1))
        return -1;
    char in[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF),
                  char((c >> 24) & 0xFF)};
    char out[8];
    char* from = in;
    char* to = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &from, &inLeft, &to, &outLeft) == size_t(-1))
        return 0;
    size_t length = sizeof out - outLeft;
    auto first = static_cast<unsigned char>(out[0]);
    return length == form.length && first >= form.first_low && first <= form.first_high;
}

}  // namespace

int charset_has(const std::string& charset, char32_t c)
{
    std::string name = lower(charset);
    if (name == "iso10646-1")
        return 1;
    if (c < 0x80)
        return name == "iso8859-1";
    for (const SetForm& form : kForms) {
        std::string prefix = form.prefix;
        if (form.match == Match::Whole ? name != prefix
                                       : name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string tail = form.match == Match::Numbered ? name.substr(prefix.size()) : "";
        return written_in(form, form.converter + tail, c);
    }
    return -1;
}

CharsetCover::CharsetCover(std::vector<Charset> order) : order_(std::move(order))
{
    for (const Charset& set : order_)
        top_ = std::max(top_, set.level);
}

int CharsetCover::set_of(char32_t c)
{
    auto known = known_.find(c);
    if (known != known_.end())
        return known->second;
    int found = -1;
    for (size_t i = 0; i < order_.size() && found < 0; ++i)
        if (charset_has(order_[i].name, c) == 1)
            found = int(i);
    known_.emplace(c, found);
    return found;
}

int CharsetCover::level(int set) const
{
    return set >= 0 && size_t(set) < order_.size() ? order_[size_t(set)].level : 0;
}

int CharsetCover::level_of(const std::string& utf8)
{
    int highest = 0;
    if (top_ == 0)
        return 0;
    for (const SetRun& run : runs_by_set(*this, utf8))
        highest = std::max(highest, level(run.set));
    return highest;
}

std::vector<SetRun> runs_by_set(CharsetCover& cover, const std::string& utf8)
{
    std::vector<SetRun> runs;
    auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        ucs4_t c = 0;
        int length = u8_mbtouc(&c, p, left);
        // A byte of no character reads as U+FFFD too, but one byte long.
        bool other = c >= 0x80 && !(c == 0xFFFD && length < 3);
        if (runs.empty())
            runs.push_back({std::string(), cover.set_of(other ? char32_t(c) : U'a')});
        else if (other && cover.set_of(char32_t(c)) != runs.back().set)
            runs.push_back({std::string(), cover.set_of(char32_t(c))});
        runs.back().bytes.append(reinterpret_cast<const char*>(p), size_t(length));
        p += length;
        left -= size_t(length);
    }
    return runs;
}
