// A face's two font sets under a locale that draws with them: the first,
// of every character set the X server has a font of at the face's size,
// and the scaled one, of every set, the server scaling a font of another
// size where it has none. Which of them each set of the locale takes first
// is worked out once per face by listing fonts (nothing is loaded); under
// UTF-8 the scaled font set is made when a text first needs it.
#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

// WHOLE: the first font set where it has a font of every set the display
// has one of, else the scaled one.
enum FontSetLevel { FONT_SET_FIRST = 0, FONT_SET_SCALED = 1, FONT_SET_WHOLE = 2 };

// The character sets of the locale in its order ("ISO8859-1", ...,
// "KSC5601.1987-0", "ISO10646-1"), asked once.
const std::vector<std::string>& locale_charsets(Display* display);

// The base names of the font set of the level of the font's face, among
// them the font's full name (an alias is resolved on the display): the
// first holds, for every other character set of the locale,
// the font a set of wildcards gives (the face in that set, else any font of
// its pixel size) where the display has that font at that size and need
// not scale it; the scaled one the full name with any character set
// ("...-*-*"), any font of its pixel size and the full name. Empty when the
// font is unknown to the display.
std::string face_base_names(Display* display, const char* font_name, int level);

// The full name of the face of a font set: the face one of whose font sets
// this is, else the font its first base name names (empty when the display
// knows none).
std::string font_set_face_name(Display* display, XFontSet set);

// For a font set of a face (known by its base names): the face's font set
// that draws the locale's character set in that place, or the text, where
// the given one has no font of it; null when the given one draws it as
// well as any (or is no face's).
XFontSet face_set_for_charset(Display* display, XFontSet current, int charset);
XFontSet face_set_for_text(Display* display, XFontSet current, const std::string& utf8);
