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
    std::string bytes = {};  // of a written-out piece: the text's own bytes
};

// How the windows read the locale's text (LC_CTYPE).
enum class ScreenCoding {
    Utf8,
    // A character a byte, those of 0xA0 and above as ISO 8859-1 (the C and
    // the ISO 8859-1 locales, whose windows draw with 8-bit fonts).
    Latin1,
    // The locale's own character set as the C library reads it (KOI8-R,
    // EUC-JP, ...), each character known by its code point.
    Locale,
};
ScreenCoding screen_coding();

// What besides is written out. keep: bytes that stand although they are
// controls (such as "\n\t"). name: the text names something in a list
// (a printer's name or description in the rows and the selection
// dialogs), where nothing else tells it from a name that looks the same:
// a character that draws as a blank but is none (no-break and typographic
// spaces, the Braille blank, the ideographic space), its trailing blanks,
// which would pass for nothing, and a mark stacked on its letter where
// another of its class already is, or out of the canonical order, or twice
// (so that "e" with acute and grave differs from "e" with grave and
// acute), with every mark of that letter after it.
struct ScreenRule {
    const char* keep = "";
    bool name = false;
};

// The text in pieces. C0 controls and DEL are written "^[" and "^?"
// (unless kept); a byte of no character of the locale is written "\xfc".
// Under UTF-8 and the other multibyte or 8-bit sets every character stands
// but the C1 controls, the default-ignorable code points (what draws as
// nothing: zero-width space, joiners, byte-order mark, directional marks,
// embeddings, overrides and isolates, variation selectors, tag characters,
// ...) and the line and paragraph separators, each written "<U+202E>".
// Under C and ISO 8859-1 the bytes of 0xA0 and above stand and the C1
// bytes are written "\x9b" (a character written out under the name rule
// too: "\xa0").
std::vector<ScreenPiece> screen_pieces(const char* data, size_t len, ScreenCoding coding,
                                       const ScreenRule& rule = {});
// The pieces joined: the text as one string (titles, messages).
std::string screen_joined(const char* data, size_t len, ScreenCoding coding,
                          const ScreenRule& rule = {});
// The typed text of a piece (characters that stand, in the coding) in
// UTF-8.
std::string typed_utf8(const std::string& typed, ScreenCoding coding);

// The length of the UTF-8 sequence at p (at most left) and its code point:
// 1 and U+FFFD for a byte of no valid sequence (overlong forms, surrogates,
// beyond U+10FFFF, cut short).
size_t decode_utf8(const unsigned char* p, size_t left, char32_t* c);
