// The font-list cache: font lists by font name or by a key for a pair of
// fonts with their tags, loaded once (on the message window's display) and
// kept for the life of the process.
#pragma once

#include <Xm/Xm.h>

// The cached font list of one font tagged "normal"; null on failure.
XmFontList font_list_by_name(const char* name);
// The cached font list of up to two fonts with their tags, under key; a
// null second name makes a one-font list. Null on failure.
XmFontList font_list_by_pairs(const char* key, const char* first, const char* first_tag,
                              const char* second, const char* second_tag);
