// Font entries (node kind 17) in one node list, looked up by key.
#include "xui/shell/fonts.h"

#include "model/memory.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "xui/shell/locale_fonts.h"
#include "xui/shell/text_registry.h"

namespace {

// Kept in the cache node under its key: list is either a font set for a single name, or one tagged
// entry for each pair that loaded, with fonts[i] being the font of names[i].
struct FontEntry {  // kind 17
    XFontStruct* fonts[3];
    XmFontList list;
};

// Created on the first lookup and only ever added to; a key stays cached for the life of the
// process.
NodeList* cache = nullptr;
// Taken from the message window on the first load that needs it, and then kept.
Display* fontDisplay = nullptr;

void memory_error(int line)
{
    NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "xvnfont", line);
}

// Loads the fonts of the pairs that the server has, tagged; null when none
// of them loads. A single font under a UTF-8 locale is a font set of its
// face (it shows printer descriptions as typed).
FontEntry* load_entry(const char* const names[3], const char* const tags[3])
{
    auto* entry = static_cast<FontEntry*>(alloc_memory(sizeof(FontEntry)));
    if (entry == nullptr)
        return nullptr;
    // Only a single name (no second pair) tries a font set first; if that gives null, it falls
    // back to loading the core font.
    if (names[1] == nullptr) {
        entry->list = locale_font_set_list(fontDisplay, names[0], tags[0]);
        if (entry->list != nullptr)
            return entry;
    }
    // The names stop at the first null; a name the server lacks is skipped, and the list holds the
    // fonts that did load.
    for (int i = 0; i < 3 && names[i] != nullptr; i++) {
        XFontStruct* font = XLoadQueryFont(fontDisplay, names[i]);
        if (font == nullptr)
            continue;
        entry->fonts[i] = font;
        XmFontListEntry e = XmFontListEntryCreate(const_cast<char*>(tags[i]), XmFONT_IS_FONT, font);
        entry->list = XmFontListAppendEntry(entry->list, e);
        XmFontListEntryFree(&e);
    }
    return entry;
}

XmFontList lookup(const char* key, const char* const names[3], const char* const tags[3],
                  int list_line, int entry_line)
{
    if (key == nullptr)
        return nullptr;
    if (cache == nullptr && (cache = create_node_list(10)) == nullptr) {
        memory_error(list_line);
        return nullptr;
    }
    // A key seen before returns its cached list without asking the server.
    if (auto* hit = static_cast<FontEntry*>(find_named_data(cache, key)))
        return hit->list;
    if (fontDisplay == nullptr) {
        Widget w = get_message_window();
        // With no message window there is no display; nothing is cached, so a later call tries
        // again.
        if (w == nullptr)
            return nullptr;
        fontDisplay = XtDisplay(w);
    }
    FontEntry* entry = load_entry(names, tags);
    if (entry == nullptr) {
        memory_error(entry_line);
        return nullptr;
    }
    NodePtr* node = create_node_ptr(FONT_ENTRY, entry, key);
    // If the node cannot be made, the entry is not cached, and the same key loads again next time.
    if (node != nullptr)
        append_node_list(cache, node);
    return entry->list;
}

}  // namespace

XmFontList font_list_by_name(const char* name)
{
    // The name is both the cache key and the only font, tagged "normal"; the two numbers are what
    // memory_error reports for a failed list or entry.
    const char* names[3] = {name, nullptr, nullptr};
    const char* tags[3] = {"normal", nullptr, nullptr};
    return lookup(name, names, tags, 147, 161);
}

XmFontList font_list_by_pairs(const char* key, const char* first, const char* first_tag,
                              const char* second, const char* second_tag)
{
    // The key is separate from the font names, so callers choose under what key a pair is cached.
    const char* names[3] = {first, second, nullptr};
    const char* tags[3] = {first_tag, second_tag, nullptr};
    return lookup(key, names, tags, 204, 218);
}
