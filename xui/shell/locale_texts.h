// Texts given the font sets they need under a UTF-8 locale: in a compound
// string the text of each character set of the locale but ASCII's is a
// segment of a tag of that set, whose rendition a widget is given as it
// first draws one (the face's scaled font set where its first one lacks
// the set, else the widget's own font); a text widget takes the scaled
// font set of its face before a text that needs it goes in (typed, pasted
// or set). Nothing of this under any other locale.
#pragma once

#include <string>

#include <X11/Xlib.h>
#include <Xm/Xm.h>

// Under a UTF-8 locale, once the resource database is complete: the
// display answers for the sets' tags, and every text widget made is
// watched for the text that comes in.
void give_font_sets_as_needed(Display* display);

// The text (shown as it stands, line feeds breaking lines where lines is
// set) as a compound string in which each run of a character set of the
// locale but ASCII's is a segment of that set's tag; null when there is
// none (under any other locale always; then the caller makes the compound
// string as it would anyway).
XmString locale_compound_string(const std::string& text, bool lines);
