// Composition (GNU libunistring) and the order of display (GNU FriBidi).
#include "xui/shell/display_order.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <fribidi.h>
#include <unigbrk.h>
#include <uninorm.h>

#include "xui/shell/screen_pieces.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Printable ASCII: composed as it is, left to right in any paragraph that
// holds nothing else (no strong right-to-left letter, no mark, nothing to
// join or mirror), so that the common names skip composition and FriBidi.
bool printable_ascii(char32_t c)
{
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

std::u32string composed_text(const std::string& utf8)
{
    // ASCII is its own composed form.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::u32string(utf8.begin(), utf8.end());
    std::u32string text;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        i += decode_utf8(p + i, utf8.size() - i, &c);
        text += c;
    }
    if (text.empty())
        return text;
    size_t length = 0;
    std::unique_ptr<uint32_t, FreeDeleter> composed(
        u32_normalize(UNINORM_NFC, reinterpret_cast<const uint32_t*>(text.data()), text.size(),
                      nullptr, &length));
    if (!composed)
        return text;
    return std::u32string(reinterpret_cast<const char32_t*>(composed.get()), length);
}

std::vector<size_t> grapheme_clusters(const std::u32string& composed)
{
    size_t n = composed.size();
    std::vector<size_t> cluster(n);
    if (std::all_of(composed.begin(), composed.end(), printable_ascii)) {
        for (size_t i = 0; i < n; ++i)
            cluster[i] = i;
        return cluster;
    }
    std::vector<char> breaks(n);
    u32_grapheme_breaks(reinterpret_cast<const uint32_t*>(composed.data()), n, breaks.data());
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && breaks[i])
            ++at;
        cluster[i] = at;
    }
    return cluster;
}

std::vector<DrawnChar> display_order(const std::u32string& composed)
{
    std::vector<DrawnChar> drawn;
    size_t n = composed.size();
    if (n == 0)
        return drawn;
    if (std::all_of(composed.begin(), composed.end(), printable_ascii)) {
        drawn.reserve(n);
        for (size_t i = 0; i < n; ++i)
            drawn.push_back(DrawnChar{composed[i], composed[i], i, false});
        return drawn;
    }
    std::vector<FriBidiChar> logical(composed.begin(), composed.end());
    std::vector<FriBidiChar> visual(n);
    std::vector<FriBidiStrIndex> toLogical(n);
    FriBidiParType direction = FRIBIDI_PAR_ON;
    bool ordered = fribidi_log2vis(logical.data(), FriBidiStrIndex(n), &direction, visual.data(),
                                   nullptr, toLogical.data(), nullptr) != 0;
    drawn.reserve(n);
    for (size_t v = 0; v < n; ++v) {
        size_t index = ordered ? size_t(toLogical[v]) : v;
        char32_t typed = composed[index];
        char32_t shown = ordered ? char32_t(visual[v]) : typed;
        // The second letter of a ligature: the shaper leaves a filler in
        // its place (a typed one never gets here: it is written out).
        if (shown == FRIBIDI_CHAR_FILL && typed != FRIBIDI_CHAR_FILL)
            continue;
        bool mark = fribidi_get_bidi_type(typed) == FRIBIDI_TYPE_NSM;
        drawn.push_back(DrawnChar{shown, typed, index, mark});
    }
    return drawn;
}
