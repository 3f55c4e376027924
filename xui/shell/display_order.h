// Outside text in the order and the forms a window draws it (UTF-8 locales):
// composed ("e" and a combining acute become "é"), laid out by the Unicode
// bidirectional algorithm as one paragraph whose direction its first strong
// character gives (GNU FriBidi), Arabic letters in their joined forms,
// brackets of right-to-left runs mirrored; and its grapheme clusters. No X
// here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One character as it is drawn, left to right.
struct DrawnChar {
    char32_t shown;  // what is drawn: the joined or mirrored form
    char32_t typed;  // the character it stands for, as composed
    size_t index;    // the place of that character in the composed text
    bool mark;       // a combining mark that composition left on its own
};

// The characters of a UTF-8 text, composed (canonical composition, NFC). A
// byte of no character becomes U+FFFD.
std::u32string composed_text(const std::string& utf8);

// The grapheme cluster of each character of the composed text, counted from
// 0: a letter with its marks, a syllable of conjoining jamo, a pair of
// regional indicators, ... (what a cut keeps together).
std::vector<size_t> grapheme_clusters(const std::u32string& composed);

// The composed text in display order. An Arabic ligature draws in the
// place of its first letter; its second letter is left out.
std::vector<DrawnChar> display_order(const std::u32string& composed);
