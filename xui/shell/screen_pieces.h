// The rule by which the X windows show outside text (printer names,
// descriptions, states): as typed, in the locale's encoding, with only what
// could mislead on a screen written out. Such a character is a piece of its
// own, so that the windows can draw it apart from typed text. No X here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One piece of a text as a window shows it: bytes as typed, or the
// written-out form of one character or byte.
struct ScreenPiece {
    std::string text;
    bool writtenOut = false;
};

// The text in pieces. C0 controls and DEL are written "^[" and "^?"
// (unless listed in keep, such as "\n\t"). Under UTF-8 every valid
// sequence stands but the C1 controls, the default-ignorable code points
// (what draws as nothing: zero-width space, joiners, byte-order mark,
// directional marks, embeddings, overrides and isolates, variation
// selectors, tag characters, ...) and the line and paragraph separators,
// each written "<U+202E>"; a byte of no valid sequence is written "\xfc".
// Under any other locale the bytes of 0xA0 and above stand (the locale's
// 8-bit set) and the C1 bytes are written "\x9b".
std::vector<ScreenPiece> screen_pieces(const char* data, size_t len, bool utf8,
                                       const char* keep = "");
// The pieces joined: the text as one string (titles, messages).
std::string screen_joined(const char* data, size_t len, bool utf8, const char* keep = "");

// The length of the UTF-8 sequence at p (at most left) and its code point:
// 1 and U+FFFD for a byte of no valid sequence (overlong forms, surrogates,
// beyond U+10FFFF, cut short).
size_t decode_utf8(const unsigned char* p, size_t left, char32_t* c);
