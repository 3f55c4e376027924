// Settings pages from tag variables: one "Tag vars" reply of the server
// becomes a MENU named "area" whose items are built from the tags' types,
// access rights and ranges; the changed items of such a page become the
// tag-value list of a "Set tag vars" request.
#pragma once

#include <cstdint>

#include "runtime/outside_field.h"

struct MenuNode;
struct TagValue;

// The callback of "Get tag vars": builds the page and hands it to the
// engine (shown next). Replies of another type go to qvCallback.
void buildSettingsMenu(void* reply, intptr_t number);
// The callback of "Set tag vars": message 263 on success.
void setTagVarsCallback(void* reply, intptr_t number);

// The group and array index of the area asked for (-1: none).
void setSettingsGroup(int group);
const char* settingsGroupText();
void setSettingsIndex(int index);
const char* settingsIndexText();

// The values of the page's changed items (array elements in which nothing
// changed left out), or null when nothing changed. The caller frees it.
TagValue* collectChangedValues(MenuNode* menu);

// The texts of the mask entries whose bit is set in value, joined by " | "
// (entry value n is bit n - 1; value 0 is bit 31). A new text, outside text
// as the entries' texts are; the caller frees its bytes.
OutsideChars mask_text(unsigned tag_index, uint32_t value);
