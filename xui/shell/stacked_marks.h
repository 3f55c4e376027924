// Marks stacked on one letter that would draw as another name's: a mark of
// a combining class that the letter already carries (or that canonical
// order puts before one it carries), or a mark it carries already. The
// windows write those out in names (screen_pieces.h). No X here.
#pragma once

#include <vector>

// Whether the character is a combining mark that takes no room of its own
// (non-spacing or enclosing).
bool is_mark(char32_t c);

// Follows the marks after each letter of a text, character by character.
class StackedMarks {
public:
    // A character that is no mark: a letter that marks may follow, or
    // (stands false) something written out, which none stacks on. The
    // marks a composed letter holds count as its first.
    void base(char32_t c, bool stands);
    // Whether the mark after the letter is written out: its class is not
    // above the highest on the letter, or the letter has it already, or a
    // mark of the letter before it was written out.
    bool written_out(char32_t c);

private:
    void take(char32_t c);
    void take_decomposition(char32_t c);

    bool based_ = false;
    bool out_ = false;  // a mark of the letter was written out
    int top_ = 0;       // the highest combining class on the letter
    std::vector<char32_t> marks_;
};
