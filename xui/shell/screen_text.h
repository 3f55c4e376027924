// Text as the X windows show it: printer names, descriptions and states
// as their senders typed them, in the locale's encoding, with only what
// could mislead on a screen written out (screen_pieces.h); line feeds and
// tabs stand. Window titles in the locale's encoding.
#pragma once

#include <string>

#include "xui/shell/resource_args.h"

// The text as a window shows it ("" for null).
std::string screen_text(const char* text);
// A window title as it is shown: one line, its line feeds and tabs
// written out too.
std::string screen_title(const std::string& text);

// The title argument of a shell for a title made with screen_text, and the
// encodings of title and icon name: the window manager gets them in the
// locale's encoding. The text must outlive the arguments.
void add_screen_title(ResourceArgs& args, const std::string& title);
