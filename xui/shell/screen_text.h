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

// The title argument of a shell for a title in its shown form
// (OutsideText::title), and the encodings of title and icon name: the
// window manager gets them in the locale's encoding. The text must outlive
// the arguments.
void add_screen_title(ResourceArgs& args, const std::string& title);
