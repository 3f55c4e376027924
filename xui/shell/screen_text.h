// Text as the X windows show it: printer names, descriptions and states
// as their senders typed them, in the locale's encoding, with only what
// could mislead on a screen written out (screen_pieces.h); line feeds and
// tabs stand. Window titles in the locale's encoding.
#pragma once

#include <string>

#include "runtime/outside_text.h"
#include "xui/shell/resource_args.h"

// The text as a window shows it ("" for null).
std::string screen_text(const char* text);
// Outside text on one line of a window (a label, a list item): as
// screen_text shows it, its line feeds and tabs written out too, so that
// one text never shows as two.
std::string screen_line(const OutsideText& text);
// A name in a window's title, or in a label that draws its text in one look
// (the printer's model), which has no look of its own to set what the
// window writes out apart from what was typed: what stands in the rows
// (their name rule) stands, every character the rows write out is written
// as its bytes ("\x1b", "\xe2\x80\x8b", "\xc2\xa0", a trailing "\x20"), a
// typed backslash "\\"; so a name typed "<U+200B>", "^[", "^J" or "\x1b"
// never passes for one holding the character. One line.
std::string screen_title(const OutsideText& name);

// The title argument of a shell for a title made of shown texts
// (screen_title), and the encodings of title and icon name: the window
// manager gets them in the locale's encoding. The text must outlive the
// arguments.
void add_screen_title(ResourceArgs& args, const std::string& title);
