// Fonts for the locale's character set: under every locale but C and ISO
// 8859-1 the font lists that show text people typed (printer names,
// descriptions) are font sets of one face in every character set the
// locale draws with (ISO 10646 among them under UTF-8, KOI8-R under
// ru_RU.KOI8-R, the JIS sets under ja_JP.EUC-JP); under C and ISO 8859-1
// they stay single 8-bit fonts. Under UTF-8 these font lists are the
// faces' first font sets (locale_faces.h): the fonts the X server has at
// each face's size; what needs the scaled ones (on a Debian host Korean and
// Chinese) gets them as it is drawn (locale_texts.h). Under the other
// locales they are the font sets of every set of the locale from the
// start.
#pragma once

#include <string>

#include <X11/Intrinsic.h>
#include <X11/Xresource.h>
#include <Xm/Xm.h>

// The full name of a font ("-misc-fixed-bold-r-normal--14-...-iso8859-1"):
// the name itself, or what the display makes of an alias; empty when the
// display knows no such font.
std::string font_full_name(Display* display, const char* name);
// Field 1 to 14 of a full font name (7 is the pixel size, 13 and 14 the
// character set); empty for a name that is not a full one.
std::string font_name_field(const std::string& full, int field);

// Whether the locale's text is drawn with font sets: under every locale
// but C and ISO 8859-1.
bool locale_draws_with_font_sets();

// The base names of the font set of the font's face (locale_faces.h) that
// the locale draws with at start; empty when the font is unknown to the
// display.
std::string font_set_base_names(Display* display, const char* font_name);

// A font-list resource value with its single fonts made first font sets of
// their faces ("name=tag" becomes "name;...:tag"); entries that already are
// font sets, and fonts the display does not know, stay as they are.
std::string font_set_resource(Display* display, const char* value);

// Under a locale that draws with font sets: the general font list of the
// database ("*fontList" of the class) becomes font sets. Nothing under C
// and ISO 8859-1.
void use_locale_font_sets(Display* display, XrmDatabase* database, const char* class_name);

// Under a locale that draws with font sets: a font list of the font set of
// the font's face with the tag; null under C and ISO 8859-1 or when no
// font of it loads.
XmFontList locale_font_set_list(Display* display, const char* font_name, const char* tag);

// The toolkit warns at every font set that some character set of the
// locale has no font; the Korean and Chinese national sets the locale
// lists are not among the base fonts of a host. The warning goes; any
// other warning reaches the handler that was there.
void quiet_missing_charsets(XtAppContext context);
