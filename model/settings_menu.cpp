// Settings pages from tag variables and the tag values of their changes.
//
// Item per tag type (editable: access 2 to 4 while not listing; shown only:
// access 1, or any access while the list command runs):
//   1, 2   function item "build_information_araea()" (area, command, index)
//   3      STRING, or a text row; "tag_error" is a server message instead
//   4..8   NUMBER in the tag's range, or a text row "%d"
//   9      STRING "a.b.c.d" checked by "valid_ip()", or a text row
//   11..13 SCLIST of the enumeration, or a text row of the matching entry
//   14..16 always a text row of the set mask bits
//   17, 18 array index and array end markers
// Float (10) and unknown types leave their position empty.
#include "model/settings_menu.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/tags.h"
#include "model/model_hooks.h"
#include "model/nodes.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/tag_values.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "runtime/outside_text.h"

namespace {

// The group number that settingsGroupText gives as text for each page's menu; -1 until
// setSettingsGroup is called.
int group = -1;
// -1 means no array index: settingsIndexText then returns null.
int arrayIndex = -1;

// Where an item goes (menu and position) and the tag definition and value it shows.
struct ItemContext {
    MenuNode* menu;
    int position;
    const TagDef* def;
    const TagValue* value;
};

// Read-only access, or the list command running: then every tag is shown as text whatever its
// access.
bool showOnly(const TagDef* def)
{
    return def->access == TAG_READ_ONLY ||
           CommandDoes(validatorOperation(), OBJECT_PRINT_SERVERS, VERB_LIST);
}

bool editable(const TagDef* def)
{
    // An access outside TAG_READ_WRITE..TAG_READ_WRITE_WARN_RESET that is not read-only is neither
    // editable nor show-only, so the item builders put nothing and the position stays empty.
    return !showOnly(def) && def->access >= TAG_READ_WRITE && def->access <= TAG_READ_WRITE_WARN_RESET;
}

std::string helpTag(const TagDef* def)
{
    // E.g. tag "printer_warranty_1" gives "Help_printer_warranty_1"; a null name gives "Help_".
    return std::string("Help_") + (def->name.bytes() ? def->name.bytes() : "");
}

// The definition's description and name as a page's record keeps them (the
// pages show a record's texts by their own visible rule).
const char* titleOf(const ItemContext& c)
{
    return c.def->description.bytes();
}

const char* tagOf(const ItemContext& c)
{
    return c.def->name.bytes();
}

void putItem(const ItemContext& c, int kind, void* record)
{
    // A null record, from a create call that failed, leaves the position empty.
    if (record)
        set_menu_item(c.menu, c.position, "", kind, record);
}

void putTextRow(const ItemContext& c, const char* text)
{
    putItem(c, TEXT_ROW, create_text_row(titleOf(c), "", text));
}

void putNumber(const ItemContext& c, long value, long minimum, long maximum)
{
    // The title serves as both title and description, with no next page, no decimal places, and
    // the value as default.
    putItem(c, NUMBER,
            create_number_node(titleOf(c), titleOf(c), tagOf(c),
                               helpTag(c.def).c_str(), "", int(value), 0, int(minimum),
                               int(maximum), nullptr, nullptr, 0));
}

// A number tag: editable NUMBER in its range, or its value as text.
void numberItem(const ItemContext& c, long value, long minimum, long maximum, long shown)
{
    // The shown value is separate from the edited one: for printer_warranty_2 a byte of 5 is
    // edited as 2001 but shown as "5".
    if (editable(c.def)) {
        putNumber(c, value, minimum, maximum);
    } else if (showOnly(c.def)) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(shown));
        putTextRow(c, text);
    }
}

const char* dotted(const TagValue* v, char* buffer)
{
    inet_ntop(AF_INET, v->value.ip, buffer, INET_ADDRSTRLEN);
    return buffer;
}

uint32_t rawValue(const TagDef* def, const TagValue* v)
{
    // The value's width follows the type: LONG kinds read dword, WORD kinds read word, and the
    // byte kinds and every other type read byte.
    switch (def->type) {
    case TAG_ENUM_LONG:
    case TAG_MASK_LONG: return v->value.dword;
    case TAG_ENUM_WORD:
    case TAG_MASK_WORD: return v->value.word;
    default: return v->value.byte;
    }
}

void addInformationItem(const ItemContext& c, int index)
{
    // The area and command come from the definition; the index is -1 for a plain information tag
    // or the current array index for a parameterised one.
    putItem(c, FUNCTION_ITEM,
            create_function_item(titleOf(c), "build_information_araea()",
                                 c.def->range.info.area, c.def->command, index));
}

// False for a "tag_error" value: it is shown as a message and takes no place.
bool addStringTagItem(const ItemContext& c)
{
    OutsideRef value = c.value->value.text;
    // The tag_error value is not an item: it goes out as an info message and addItem does not
    // advance the position.
    if (tagOf(c) && std::strcmp(tagOf(c), "tag_error") == 0) {
        // The print server's text, as a terminal shows it.
        NLSShow(msg::GENPercentS, MESSAGE_INFO, "HSPS", nullptr, OutsideText(value).terminal());
        return false;
    }
    const char* text = value.bytes() ? value.bytes() : "";
    // Valid type 15 and the definition's maximum length; no include, exclude, validation or
    // printer code.
    if (editable(c.def))
        putItem(c, STRING,
                create_string_node(titleOf(c), titleOf(c), tagOf(c),
                                   helpTag(c.def).c_str(), "", text, 15, nullptr, nullptr,
                                   c.def->range.string.max, nullptr, nullptr));
    else if (showOnly(c.def))
        putTextRow(c, text);
    return true;
}

void addByteTagItem(const ItemContext& c)
{
    long value = c.value->value.byte;
    const char* name = tagOf(c) ? tagOf(c) : "";
    // printer_warranty_1 is limited to 0..12; printer_warranty_2 is offset by 1996, so the byte's
    // range 0..255 becomes 1996..2251; other byte tags edit 0..255 unchanged.
    if (std::strcmp(name, "printer_warranty_1") == 0)
        numberItem(c, value, 0, 12, value);
    else if (std::strcmp(name, "printer_warranty_2") == 0)
        numberItem(c, value + 1996, 1996, 2251, value);
    else
        numberItem(c, value, 0, 255, value);
}

void addIpAddressTagItem(const ItemContext& c)
{
    char buffer[INET_ADDRSTRLEN];
    const char* text = dotted(c.value, buffer);
    // Valid type 31, at most 255 characters, checked by the "valid_ip()" validation.
    if (editable(c.def))
        putItem(c, STRING,
                create_string_node(titleOf(c), titleOf(c), tagOf(c),
                                   helpTag(c.def).c_str(), "", text, 31, nullptr, nullptr, 255,
                                   "valid_ip()", nullptr));
    else if (showOnly(c.def))
        putTextRow(c, text);
}

void addEnumTagItem(const ItemContext& c)
{
    uint32_t value = rawValue(c.def, c.value);
    int count = 0, chosen = 0;
    const char* chosenText = nullptr;
    // Counts the entries and keeps the last one whose value matches; with no match, chosen stays 0
    // and the show-only row gets null text.
    for (TagListItem* e = tag_item_list(c.def); e; e = e->next, ++count)
        if (e->value == value) {
            chosen = count;
            chosenText = e->text.bytes();
        }
    if (showOnly(c.def)) {
        putTextRow(c, chosenText);
        return;
    }
    // An editable enumeration with no entries gives no list, so its position stays empty.
    if (!editable(c.def) || count == 0)
        return;
    ListNode* list = create_list_node(titleOf(c), titleOf(c), tagOf(c),
                                      helpTag(c.def).c_str(), chosen, count);
    if (!list)
        return;
    int i = 0;
    for (TagListItem* e = tag_item_list(c.def); e; e = e->next, ++i) {
        char number[16];
        // Each item's value is the entry's number in decimal, e.g. 3 gives "3";
        // collectChangedValues sends that text back when the choice changes.
        std::snprintf(number, sizeof number, "%d", int(e->value));
        set_list_item(list, i, e->text.bytes(), "", number, "", "");
    }
    putItem(c, SCLIST, list);
}

// Builds the item of one value at the context's position; false when the
// value takes no position.
bool addItem(ItemContext& c, int& currentIndex)
{
    // currentIndex is carried across the whole page: an array index marker sets it, and later
    // parameterised information items use it.
    switch (c.def->type) {
    case TAG_INFORMATION: addInformationItem(c, -1); break;
    case TAG_INFORMATION_PARAM: addInformationItem(c, currentIndex); break;
    case TAG_STRING: return addStringTagItem(c);
    case TAG_BYTE: addByteTagItem(c); break;
    case TAG_INTEGER: {
        // The word is read as signed here: 0xFFFF becomes -1, while TAG_POSITIVE_INTEGER below
        // reads it as 65535.
        long v = int16_t(c.value->value.word);
        numberItem(c, v, c.def->range.integer.min, c.def->range.integer.max, v);
        break;
    }
    case TAG_POSITIVE_INTEGER: {
        long v = c.value->value.word;
        numberItem(c, v, c.def->range.positive_integer.min, c.def->range.positive_integer.max, v);
        break;
    }
    case TAG_LONG:
    case TAG_POSITIVE_LONG: {
        long v = int32_t(c.value->value.dword);
        numberItem(c, v, c.def->range.long_range.min, c.def->range.long_range.max, v);
        break;
    }
    case TAG_IP_ADDRESS: addIpAddressTagItem(c); break;
    case TAG_ENUM_BYTE:
    case TAG_ENUM_LONG:
    case TAG_ENUM_WORD: addEnumTagItem(c); break;
    case TAG_MASK_BYTE:
    case TAG_MASK_LONG:
    case TAG_MASK_WORD: {
        OutsideChars text = mask_text(c.value->index, rawValue(c.def, c.value));
        putTextRow(c, text.bytes());
        // mask_text's strdup result is freed once the text row has been made from it.
        std::free(text.bytes());
        break;
    }
    case TAG_INDEX_OF_ARRAY:
        currentIndex = c.value->value.byte;
        putItem(c, ARRAY_INDEX,
                create_array_index_item(titleOf(c), tagOf(c), currentIndex));
        break;
    case TAG_END_ARRAY:
        putItem(c, ARRAY_END, create_array_end_item(titleOf(c), tagOf(c)));
        break;
    default: break;  // Float and unknown types: the position stays empty
    }
    return true;
}

// The "No information available." row of an area without values.
NodePtr* noInformationPage()
{
    // The formatted catalog text is released once the row has been made from it.
    char* text = NLSFormat(msg::GENNoAvaliableInformation);
    TextRow* row = create_text_row(text, "", nullptr);
    NLSFree(text);
    NodePtr* node = row ? create_node_ptr(TEXT_ROW, row, "area") : nullptr;
    if (!node)
        free_text_row(row);
    return node;
}

bool isArrayMarker(const TagValue* v)
{
    // True only for a value whose definition is an array index or array end marker.
    const TagDef* def = v ? tag_definition(v->index) : nullptr;
    return def && (def->type == TAG_INDEX_OF_ARRAY || def->type == TAG_END_ARRAY);
}

NodePtr* settingsPage(const TagValue* values, int count, PrinterNode* printer)
{
    // values must be non-null: buildSettingsMenu calls this only with at least one value.
    const TagDef* first = tag_definition(values->index);
    char help[64];
    // E.g. command 4, sub-command 2 gives "Help_Menu_4.2"; without a definition, "Help_Menu_0.0".
    std::snprintf(help, sizeof help, "Help_Menu_%d.%d", first ? first->command : 0,
                  first ? first->sub_command : 0);
    // The page's title: the host name as the pages show outside text.
    ShownForm host = get_printer_host(printer).terminal();
    // One position per value; the group and index texts come from static buffers read at this
    // call.
    MenuNode* menu = create_menu_node(host.c_str(), settingsGroupText(), settingsIndexText(), help,
                                      "set_menu()", count, nullptr);
    if (!menu)
        return nullptr;
    int position = 0, currentIndex = 0;
    for (const TagValue* v = values; v && position < count; v = v->next) {
        const TagDef* def = tag_definition(v->index);
        // A value with no definition keeps its position empty and still takes one.
        if (!def) {
            ++position;
            continue;
        }
        ItemContext c{menu, position, def, v};
        // When addItem returns false (tag_error), the next value takes that position, so trailing
        // positions may stay empty.
        if (addItem(c, currentIndex))
            ++position;
    }
    NodePtr* node = create_node_ptr(MENU, menu, "area");
    // The menu is freed with its items when its node cannot be made.
    if (!node)
        free_menu_node(menu, 1);
    return node;
}

// Appends a value at the end of the list.
void appendValue(TagValue*& head, TagValue* item)
{
    if (!item)
        return;
    // next is cleared so that exactly one value is appended; the walk to the tail costs one step
    // per value already in the list.
    item->next = nullptr;
    if (!head) {
        head = item;
        return;
    }
    TagValue* last = head;
    while (last->next)
        last = last->next;
    last->next = item;
}

void dropLastValue(TagValue*& head)
{
    if (!head)
        return;
    TagValue** at = &head;
    while ((*at)->next)
        at = &(*at)->next;
    // The last value's next is null, so freeing it as a list frees only that one.
    free_tag_value_list(*at);
    *at = nullptr;
}

}  // namespace

// ---- area state ---------------------------------------------------------------------

void setSettingsGroup(int g) { group = g; }
void setSettingsIndex(int i) { arrayIndex = i; }

const char* settingsGroupText()
{
    // A static buffer: each call overwrites the text the previous call returned.
    static char text[16];
    std::snprintf(text, sizeof text, "%d", group);
    return text;
}

const char* settingsIndexText()
{
    static char text[16];
    if (arrayIndex == -1)
        return nullptr;
    std::snprintf(text, sizeof text, "%d", arrayIndex);
    return text;
}

OutsideChars mask_text(unsigned tag_index, uint32_t value)
{
    const TagDef* def = tag_definition(tag_index);
    std::string text;
    for (TagListItem* e = def ? tag_item_list(def) : nullptr; e; e = e->next) {
        // Entry value n from 1 to 32 tests bit n-1, and value 0 tests bit 31; e.g. value 0x5 with
        // entries 1 and 3 joins their texts as "A | C"; entries above 32 are skipped.
        unsigned bit = e->value == 0 ? 31 : (e->value - 1) & 31;
        if (e->value > 32 || !(value & (1u << bit)))
            continue;
        // A catalog reference becomes its message, in the definition itself.
        e->text = NLSResolve(e->text.bytes(), 1);
        if (!text.empty())
            text += " | ";
        text += e->text.bytes() ? e->text.bytes() : "";
    }
    // The caller frees the returned copy.
    return strdup(text.c_str());
}

// ---- callbacks ------------------------------------------------------------------------

void buildSettingsMenu(void* reply, intptr_t number)
{
    // Marked before the reply type is checked, so every reply counts as arrived.
    setReplyArrived(1);
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    // Any reply other than tag variables goes to the general callback.
    if (!info || info->type != QV_TAG_VARS) {
        qvCallback(reply, number);
        return;
    }
    PrinterNode* printer = find_printer_by_number(uint32_t(number), allPrinters());
    int count = 0;
    for (const TagValue* v = info->tag_vars; v; v = v->next)
        ++count;
    const TagValue* values = info->tag_vars;
    // At most two values beginning with a marker, such as an index followed by an end, hold no
    // settings and get the no-information row.
    bool onlyMarkers = count <= 2 && isArrayMarker(values);
    NodePtr* page = count == 0 || onlyMarkers ? noInformationPage()
                                              : settingsPage(values, count, printer);
    if (page)
        PushSettingsPage(page);
}

void setTagVarsCallback(void* reply, intptr_t number)
{
    setReplyArrived(1);
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    if (info && info->type == QV_SUCCESS)
        NLSShow(msg::GENEntrySetOk, MESSAGE_INFO, "ESO", nullptr);
    else if (info && info->type == QV_ERROR)
        qvErrors(reply, number);
    else
        qvCallback(reply, number);
}

// ---- changed values ---------------------------------------------------------------------

TagValue* collectChangedValues(MenuNode* menu)
{
    // anyChange records any changed value on the page; open is true while the last value appended
    // is an array index with no changed value after it.
    TagValue* result = nullptr;
    bool anyChange = false, open = false;
    for (int i = 0; menu && i < menu->no_of_items; ++i) {
        NodePtr& item = menu->items[i];
        if (!item.data)
            continue;
        switch (item.kind) {
        case SCLIST:
        case DYNLIST: {
            auto* list = static_cast<ListNode*>(item.data);
            // An unchanged choice, or one outside the list, adds nothing.
            if (list->current == list->previous || list->current < 0 ||
                list->current >= list->no_of_items)
                break;
            appendValue(result, create_tag_value(list->tag, list->items[list->current].value,
                                                 nullptr));
            anyChange = true;
            open = false;
            break;
        }
        case STRING: {
            auto* s = static_cast<StringNode*>(item.data);
            if (compare_strings(s->current, s->previous) == 0)
                break;
            appendValue(result, create_tag_value(s->tag, s->current, nullptr));
            anyChange = true;
            open = false;
            break;
        }
        case NUMBER: {
            auto* n = static_cast<NumberNode*>(item.data);
            if (n->current == n->previous)
                break;
            char text[32];
            // A number goes back as decimal text, e.g. 42 becomes "42".
            std::snprintf(text, sizeof text, "%d", n->current);
            appendValue(result, create_tag_value(n->tag, text, nullptr));
            anyChange = true;
            open = false;
            break;
        }
        case ARRAY_INDEX: {
            auto* a = static_cast<ArrayIndexItem*>(item.data);
            // An earlier index with no change after it is dropped before the new one is added:
            // items INDEX 0, unchanged NUMBER, INDEX 1, changed STRING, END give INDEX 1, the
            // string, END.
            if (open)
                dropLastValue(result);
            // The array index travels as an integer cast into the value pointer, not as text.
            appendValue(result, create_tag_value(a->name,
                                                 reinterpret_cast<const char*>(uintptr_t(a->index)),
                                                 nullptr));
            open = true;
            break;
        }
        case ARRAY_END: {
            auto* a = static_cast<ArrayEndItem*>(item.data);
            if (open)
                dropLastValue(result);
            // An end marker is appended only when some value on the page changed, not only within
            // this array.
            if (anyChange)
                appendValue(result, create_tag_value(a->name, nullptr, nullptr));
            break;
        }
        default: break;
        }
    }
    // With no change anywhere, the index values collected are freed and null is returned.
    if (!anyChange) {
        free_tag_value_list(result);
        return nullptr;
    }
    return result;
}
