// Values of the pages of the definition trees: commit and revert, get and set
// by tag with the field checks, number texts, the tags of a page, column
// widths, and the non-interactive install walk over the device and queue
// forms.
#include "model/node_values.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/nodes.h"
#include "runtime/file_utils.h"
#include "runtime/nls.h"

namespace {

// Validator lookup installed by SetNodeValidatorLookup. While it is null, runNodeValidator accepts
// every field.
NodeValidatorLookup validatorLookup = nullptr;
// The column widths and onlyTextRows are shared between the measure functions and the getters at
// the end of the file. measureMenuColumns resets the label, description and value widths and
// onlyTextRows. measureListColumns resets widthListDescription and widthValue. widthValue
// therefore holds whatever the last measure call left in it.
int widthLabel = 0;
int widthDescription = 0;
int widthValue = 0;
int widthListDescription = 0;
bool onlyTextRows = true;

// Uses the first character of the locale's decimal text, falling back to '.' when that text is
// null or empty.
char decimalChar()
{
    const char* d = GetDecimalChar();
    return (d != nullptr && d[0] != '\0') ? d[0] : '.';
}

// Copies text into a buffer of size + 1 bytes, cut at size characters.
void copyBounded(char* buffer, int size, const char* text)
{
    if (buffer == nullptr || size < 0)
        return;
    // The size + 1 limit makes snprintf write at most size characters plus the terminator. A null
    // text stores an empty string.
    std::snprintf(buffer, size_t(size) + 1, "%s", text ? text : "");
}

// Stores text as the number's current value text, growing the buffer when the
// text is longer than the field's width.
void storeNumberText(NumberNode* number, const char* text)
{
    // Grows the buffer only when the new text is longer than the stored one, to max(n, width) + 1
    // bytes. With width 5 and "12" stored, storing "1234567" reallocates to 8 bytes. If realloc
    // fails, the old text stays unchanged.
    size_t n = std::strlen(text);
    if (number->value_text == nullptr || n > std::strlen(number->value_text)) {
        size_t room = n > size_t(number->width) ? n : size_t(number->width);
        char* grown = static_cast<char*>(std::realloc(number->value_text, room + 1));
        if (grown == nullptr)
            return;
        number->value_text = grown;
    }
    std::memcpy(number->value_text, text, n + 1);
}

void writeNumberText(NumberNode* number, int value)
{
    // formatNumberValue returns a heap text that is copied and then freed. When it returns null,
    // value_text keeps its old contents.
    char* text = formatNumberValue(value, number->decimal_places);
    if (text != nullptr)
        storeNumberText(number, text);
    std::free(text);
}

void resolveInPlace(char** text)
{
    if (text != nullptr && *text != nullptr)
        *text = NLSResolve(*text, 1);
}

int textWidth(const char* text)
{
    return text ? int(std::strlen(text)) : 0;
}

void atLeast(int& width, int n)
{
    if (n > width)
        width = n;
}

// The search shared by get (text null) and set.
char* valueSearch(NodePtr* node, const char* tag, const char* text);

// On get, returns the value of items[previous], the committed choice, not current. On set, it
// matches the text against item values, not labels; the first match becomes both current and
// previous.
char* listValue(NodePtr* node, const char* tag, const char* text)
{
    auto* list = static_cast<ListNode*>(node->data);
    // A tag mismatch answers null so that valueSearch goes on to the next item.
    if (compare_strings(list->tag, tag) != 0)
        return nullptr;
    if (text == nullptr) {
        if (list->items == nullptr || list->previous < 0 || list->previous >= list->no_of_items)
            return nullptr;
        return list->items[list->previous].value;
    }
    for (int i = 0; i < list->no_of_items && list->items != nullptr; ++i)
        if (compare_strings(list->items[i].value, text) == 0) {
            list->current = list->previous = i;
            return list->items[i].value;
        }
    NLSShow(msg::GENNotValidChoice, MESSAGE_INFO, "NVC", nullptr, OutsideText(text).terminal(),
            tag);
    return nullptr;
}

char* stringValue(NodePtr* node, const char* tag, const char* text)
{
    auto* field = static_cast<StringNode*>(node->data);
    if (compare_strings(field->tag, tag) != 0)
        return nullptr;
    if (text == nullptr)
        return field->previous;
    // A negative max_length is treated as 0, so any non-empty text is too long.
    if (std::strlen(text) > size_t(field->max_length < 0 ? 0 : field->max_length)) {
        NLSShow(msg::GENStringTooLong, MESSAGE_INFO, "BC", nullptr, OutsideText(text).terminal(),
                tag);
        return nullptr;
    }
    // Every character must pass charAllowed with the field's valid type and its include and
    // exclude sets; the first failing character is named in the message.
    for (const char* c = text; *c != '\0'; ++c)
        if (!charAllowed((unsigned char)*c, field->valid_type, field->includeCharSet,
                         field->excludeCharSet)) {
            NLSShow(msg::GENBadChar, MESSAGE_INFO, "BC", nullptr, ShownChar(*c),
                    OutsideText(text).terminal(), tag);
            return nullptr;
        }
    // The text goes into current before validation because runNodeValidator reads field->current.
    // previous is also already overwritten when the validator rejects.
    copyBounded(field->current, field->max_length, text);
    copyBounded(field->previous, field->max_length, text);
    if (!runNodeValidator(node, STRING))
        return nullptr;
    copyBounded(field->previous, field->max_length, text);
    return field->previous;
}

char* numberValue(NodePtr* node, const char* tag, const char* text)
{
    auto* number = static_cast<NumberNode*>(node->data);
    if (compare_strings(number->tag, tag) != 0)
        return nullptr;
    if (text == nullptr)
        return number->value_text;
    char point = decimalChar();
    // This pre-check admits only digits, plus the decimal character when the field has places. A
    // sign or blank, which parseNumberText would accept, is rejected here: "-5" fails at '-'.
    for (const char* c = text; *c != '\0'; ++c)
        if (!std::isdigit((unsigned char)*c) && !(*c == point && number->decimal_places > 0)) {
            NLSShow(msg::GENBadNumber, MESSAGE_INFO, "BC", nullptr, ShownChar(*c),
                    OutsideText(text).terminal(), tag);
            return nullptr;
        }
    int value = 0;
    const char* bad = nullptr;
    if (!parseNumberText(text, number->decimal_places, &value, &bad)) {
        // Empty, a second decimal character, or more decimals than the field has.
        char c = (bad != nullptr && *bad != '\0') ? *bad : point;
        NLSShow(msg::GENBadNumber, MESSAGE_INFO, "BC", nullptr, ShownChar(c),
                OutsideText(text).terminal(), tag);
        return nullptr;
    }
    // The bounds compare scaled ints. With 2 places, minimum 0 and maximum 1000 mean 0.00 to
    // 10.00.
    if (value < number->minimum || value > number->maximum) {
        char* low = formatNumberValue(number->minimum, number->decimal_places);
        char* high = formatNumberValue(number->maximum, number->decimal_places);
        NLSShow(msg::GENNumberOutOfRange, MESSAGE_INFO, "NTB", nullptr,
                OutsideText(text).terminal(), low ? low : "", high ? high : "", tag);
        std::free(low);
        std::free(high);
        return nullptr;
    }
    // The text is stored before the validator runs because the validator reads value_text. The int
    // values change only after it accepts.
    storeNumberText(number, text);
    if (!runNodeValidator(node, NUMBER))
        return nullptr;
    number->current = number->previous = value;
    return number->value_text;
}

char* textRowValue(NodePtr* node, const char* tag, const char* text)
{
    auto* row = static_cast<TextRow*>(node->data);
    if (compare_strings(row->tag, tag) != 0)
        return nullptr;
    if (text == nullptr)
        return row->value;
    char* copy = dup_string(text);
    if (copy == nullptr)
        return nullptr;
    std::free(row->value);
    row->value = copy;
    return row->value;
}

// Searches depth first through menus and returns the first non-null answer. A set that fails on a
// matching item also answers null. A later item with the same tag is then tried, and its own
// message may follow.
char* valueSearch(NodePtr* node, const char* tag, const char* text)
{
    if (node == nullptr || node->data == nullptr)
        return nullptr;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        for (int i = 0; i < menu->no_of_items && menu->items != nullptr; ++i) {
            char* found = valueSearch(&menu->items[i], tag, text);
            if (found != nullptr)
                return found;
        }
        return nullptr;
    }
    case SCLIST:
    case DYNLIST:
        return listValue(node, tag, text);
    case STRING:
        return stringValue(node, tag, text);
    case NUMBER:
        return numberValue(node, tag, text);
    case TEXT_ROW:
        return textRowValue(node, tag, text);
    default:
        return nullptr;
    }
}

// A commit copies each item's current value into previous; a revert copies previous back into
// current. Text rows and other kinds are left as they are.
void commitOrRevert(NodePtr* node, bool commit)
{
    if (node == nullptr || node->data == nullptr)
        return;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        for (int i = 0; i < menu->no_of_items && menu->items != nullptr; ++i)
            commitOrRevert(&menu->items[i], commit);
        break;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<ListNode*>(node->data);
        if (commit)
            list->previous = list->current;
        else
            list->current = list->previous;
        break;
    }
    case STRING: {
        auto* field = static_cast<StringNode*>(node->data);
        if (commit) {
            // Committing a string whose current buffer is null frees previous and sets it to null.
            if (field->current == nullptr) {
                free_memory(field->previous);
                field->previous = nullptr;
            } else {
                copyBounded(field->previous, field->max_length, field->current);
            }
        } else if (field->current != nullptr && field->previous != nullptr) {
            copyBounded(field->current, field->max_length, field->previous);
        }
        break;
    }
    case NUMBER: {
        auto* number = static_cast<NumberNode*>(node->data);
        if (commit) {
            number->previous = number->current;
        } else {
            number->current = number->previous;
            // The value text is rewritten from the restored int so that text and int agree again.
            // A commit leaves the text alone.
            writeNumberText(number, number->current);
        }
        break;
    }
    default:
        break;
    }
}

// Collects the tags of list, string and number items only; text rows are never collected even
// though get and set find them. Answers false only when StringVectorAdd fails, and stops at that
// point.
bool collectTags(NodePtr* node, StringVector* tags)
{
    if (node == nullptr || node->data == nullptr)
        return true;
    const char* tag = nullptr;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<MenuNode*>(node->data);
        for (int i = 0; i < menu->no_of_items && menu->items != nullptr; ++i)
            if (!collectTags(&menu->items[i], tags))
                return false;
        return true;
    }
    case SCLIST:
    case DYNLIST:
        tag = static_cast<ListNode*>(node->data)->tag;
        break;
    case STRING:
        tag = static_cast<StringNode*>(node->data)->tag;
        break;
    case NUMBER:
        tag = static_cast<NumberNode*>(node->data)->tag;
        break;
    default:
        return true;
    }
    // Items without a tag add nothing.
    if (tag == nullptr)
        return true;
    return StringVectorAdd(tags, tag) != 0;
}

}  // namespace

// ---- values ----------------------------------------------------------------------

void commitNodeValues(NodePtr* node)
{
    commitOrRevert(node, true);
}

void revertNodeValues(NodePtr* node)
{
    commitOrRevert(node, false);
}

char* getNodeValue(NodePtr* node, const char* tag)
{
    return valueSearch(node, tag, nullptr);
}

char* setNodeValue(NodePtr* node, const char* tag, const char* text)
{
    if (text == nullptr)
        return nullptr;
    return valueSearch(node, tag, text);
}

StringVector* getNodeTags(NodePtr* node)
{
    StringVector* tags = nullptr;
    if (!StringVectorCreate(&tags) || tags == nullptr) {
        NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "getnodetags",
                __LINE__);
        return nullptr;
    }
    // On a failed add, the partly filled vector is freed, not returned.
    if (!collectTags(node, tags)) {
        NLSShow(msg::GENInternalMemoryError, MESSAGE_ERROR, "IME", nullptr, "getnodetags",
                __LINE__);
        StringVectorFree(&tags);
        return nullptr;
    }
    return tags;
}

bool charAllowed(int c, int flags, const char* include, const char* exclude)
{
    // NUL is refused first because strchr on NUL would find the sets' terminators.
    if (c == '\0')
        return false;
    unsigned char u = (unsigned char)c;
    // The exclude set outranks every class flag and the include set. With CHAR_DIGIT and exclude
    // "0", '0' is refused, '5' accepted, and 'a' accepted only if it is in include.
    if (exclude != nullptr && std::strchr(exclude, u) != nullptr)
        return false;
    if ((flags & CHAR_DIGIT) && std::isdigit(u))
        return true;
    if ((flags & CHAR_LETTER) && std::isalpha(u))
        return true;
    if ((flags & CHAR_SPACE) && std::isspace(u))
        return true;
    if ((flags & CHAR_PUNCT) && std::ispunct(u))
        return true;
    if ((flags & CHAR_CONTROL) && std::iscntrl(u))
        return true;
    return include != nullptr && std::strchr(include, u) != nullptr;
}

bool parseNumberText(const char* text, int places, int* value, const char** bad)
{
    const char* p = text ? text : "";
    if (bad != nullptr)
        *bad = nullptr;
    // Blanks are skipped only before the sign; a blank after it falls into the offending-character
    // branch.
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    char point = decimalChar();
    long long whole = 0;
    long long fraction = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    bool digits = false;
    for (; *p != '\0'; ++p) {
        if (std::isdigit((unsigned char)*p)) {
            digits = true;
            if (seenPoint) {
                // A digit beyond the field's places fails at that digit. "1.234" with 2 places
                // fails at '4'.
                if (++fractionDigits > places) {
                    if (bad != nullptr)
                        *bad = p;
                    return false;
                }
                fraction = fraction * 10 + (*p - '0');
            } else {
                whole = whole * 10 + (*p - '0');
                // The whole part is bounded at each digit, so the long long cannot overflow while
                // accumulating. The scaled result is checked again at the end.
                if (whole > INT_MAX) {
                    if (bad != nullptr)
                        *bad = p;
                    return false;
                }
            }
        } else if (*p == point && places > 0 && !seenPoint) {
            seenPoint = true;
        } else {
            if (bad != nullptr)
                *bad = p;
            return false;
        }
    }
    if (!digits) {
        // An empty field reads as 0; a sign or a decimal character alone is
        // no number.
        if (p == (text ? text : "") + std::strspn(text ? text : "", " \t")) {
            *value = 0;
            return true;
        }
        if (bad != nullptr)
            *bad = p;
        return false;
    }
    long long scale = IntPower(10, places);
    // The fraction is padded to the field's places. "12.3" with 2 places gives whole 12, fraction
    // 3 → 30, result 12 × 100 + 30 = 1230.
    for (int i = fractionDigits; i < places; ++i)
        fraction *= 10;
    long long result = whole * scale + fraction;
    if (negative)
        result = -result;
    if (result > INT_MAX || result < INT_MIN) {
        if (bad != nullptr)
            *bad = p;
        return false;
    }
    *value = int(result);
    return true;
}

char* formatNumberValue(int value, int places)
{
    // Uses a fixed 100-byte heap buffer that the caller frees; null when malloc fails.
    char* text = static_cast<char*>(std::malloc(100));
    if (text == nullptr)
        return nullptr;
    if (places <= 0) {
        if (value < 0)
            std::snprintf(text, 100, "%d", value);
        else
            std::snprintf(text, 100, "%u", unsigned(value));
        return text;
    }
    // Places are capped at 9, so the divisor and the padding never exceed nine digits.
    if (places > 9)
        places = 9;
    long long divisor = IntPower(10, places);
    // The value is negated in long long so that INT_MIN has a positive magnitude.
    long long magnitude = value < 0 ? -(long long)value : value;
    // The remainder is zero-padded to the places. -105 with 2 places gives "-", 105/100 = 1, the
    // decimal character and "05", so "-1.05". -5 gives "-0.05".
    std::snprintf(text, 100, "%s%lld%s%0*lld", value < 0 ? "-" : "", magnitude / divisor,
                  GetDecimalChar(), places, magnitude % divisor);
    return text;
}

bool checkEnteredValue(NodePtr* node, int kind, const char* text)
{
    if (node == nullptr || node->data == nullptr)
        return false;
    // A string field only has the text copied into current, cut at max_length, with no character
    // or length message. previous waits for a commit.
    if (node->kind == STRING) {
        auto* field = static_cast<StringNode*>(node->data);
        copyBounded(field->current, field->max_length, text);
        return true;
    }
    // Kinds other than string and number accept without change.
    if (node->kind != NUMBER)
        return true;
    auto* number = static_cast<NumberNode*>(node->data);
    int value = 0;
    const char* bad = nullptr;
    // On a parse failure, current and value_text are left as they were.
    if (!parseNumberText(text, number->decimal_places, &value, &bad)) {
        char c = (bad != nullptr && *bad != '\0') ? *bad : decimalChar();
        NLSShow(msg::GENBadNumber, MESSAGE_INFO, "BC", nullptr, ShownChar(c),
                OutsideText(text).terminal(), number->tag ? number->tag : "");
        return false;
    }
    // An out-of-range value is clamped to the nearer bound, and the message shows the clamped
    // text. With minimum 1, maximum 10 and no places, "15" sets current 10 and text "10" and
    // answers false.
    if (value < number->minimum || value > number->maximum) {
        bool low = value < number->minimum;
        number->current = low ? number->minimum : number->maximum;
        writeNumberText(number, number->current);
        NLSShow(low ? msg::DIGTooSmall : msg::DIGTooLarge, MESSAGE_INFO, low ? "TS" : "TL",
                nullptr, number->value_text ? number->value_text : "");
        return false;
    }
    // The text is kept as typed, for example "5.50" rather than a reformatted value. previous is
    // unchanged until a commit.
    storeNumberText(number, text);
    number->current = value;
    return true;
}

void SetNodeValidatorLookup(NodeValidatorLookup lookup)
{
    validatorLookup = lookup;
}

bool runNodeValidator(NodePtr* node, int kind)
{
    if (node == nullptr || node->data == nullptr)
        return true;
    const char* name = nullptr;
    const char* text = nullptr;
    // Strings are validated on their current buffer and numbers on their value text. A null text
    // is passed as "".
    if (node->kind == STRING) {
        auto* field = static_cast<StringNode*>(node->data);
        name = field->validation;
        text = field->current;
    } else if (node->kind == NUMBER) {
        auto* number = static_cast<NumberNode*>(node->data);
        name = number->validation;
        text = number->value_text;
    } else {
        return true;
    }
    // A missing or empty validator name, an unfilled lookup, or an unknown name all accept.
    if (name == nullptr || name[0] == '\0')
        return true;
    NodeValidator check = validatorLookup ? validatorLookup(name) : nullptr;
    if (check == nullptr)
        return true;
    return check(text ? text : "") != 0;
}

// ---- column widths ------------------------------------------------------------

void measureMenuColumns(MenuNode* menu)
{
    widthLabel = widthDescription = widthValue = 0;
    onlyTextRows = true;
    for (int i = 0; menu != nullptr && menu->items != nullptr && i < menu->no_of_items; ++i) {
        NodePtr& item = menu->items[i];
        if (item.data == nullptr)
            continue;
        switch (item.kind) {
        case MENU: {
            auto* m = static_cast<MenuNode*>(item.data);
            resolveInPlace(&m->label);
            resolveInPlace(&m->prompt);
            atLeast(widthLabel, textWidth(m->label));
            atLeast(widthDescription, textWidth(m->prompt));
            // Menu and function items reserve at least 5 value columns.
            atLeast(widthValue, 5);
            onlyTextRows = false;
            break;
        }
        case SCLIST:
        case DYNLIST: {
            auto* l = static_cast<ListNode*>(item.data);
            resolveInPlace(&l->label);
            resolveInPlace(&l->description);
            atLeast(widthLabel, textWidth(l->label));
            atLeast(widthDescription, textWidth(l->description));
            // A list's value width comes from the label of its current item, when current is a
            // valid index.
            if (l->items != nullptr && l->current >= 0 && l->current < l->no_of_items) {
                resolveInPlace(&l->items[l->current].label);
                atLeast(widthValue, textWidth(l->items[l->current].label));
            }
            onlyTextRows = false;
            break;
        }
        case STRING: {
            auto* s = static_cast<StringNode*>(item.data);
            resolveInPlace(&s->title);
            resolveInPlace(&s->description);
            atLeast(widthLabel, textWidth(s->title));
            atLeast(widthDescription, textWidth(s->description));
            // A string field reserves its max_length whatever its current text's length.
            atLeast(widthValue, s->max_length);
            onlyTextRows = false;
            break;
        }
        case NUMBER: {
            auto* n = static_cast<NumberNode*>(item.data);
            resolveInPlace(&n->title);
            resolveInPlace(&n->description);
            atLeast(widthLabel, textWidth(n->title));
            char buffer[1024];
            // The description width includes the range suffix, such as "Copies (1 - 99)". The
            // bounds are printed as raw scaled ints, and the 1024-byte buffer cuts very long
            // descriptions.
            std::snprintf(buffer, sizeof buffer, "%s (%d - %d)",
                          n->description ? n->description : "", n->minimum, n->maximum);
            atLeast(widthDescription, textWidth(buffer));
            atLeast(widthValue, textWidth(n->value_text));
            onlyTextRows = false;
            break;
        }
        // Text rows do not clear onlyTextRows, so a menu that is empty, null or has only text rows
        // reports all items as text.
        case TEXT_ROW: {
            auto* r = static_cast<TextRow*>(item.data);
            resolveInPlace(&r->label);
            resolveInPlace(&r->value);
            atLeast(widthLabel, textWidth(r->label));
            atLeast(widthValue, textWidth(r->value));
            break;
        }
        case FUNCTION_ITEM: {
            auto* f = static_cast<FunctionItem*>(item.data);
            resolveInPlace(&f->label);
            atLeast(widthLabel, textWidth(f->label));
            atLeast(widthDescription, textWidth(f->label));
            atLeast(widthValue, 5);
            onlyTextRows = false;
            break;
        }
        default:
            break;
        }
    }
    // The value column is capped at 25 only here; measureListColumns sets widthValue without a
    // cap.
    if (widthValue > 25)
        widthValue = 25;
}

void measureListColumns(ListNode* list)
{
    widthListDescription = 0;
    widthValue = 0;
    for (int i = 0; list != nullptr && list->items != nullptr && i < list->no_of_items; ++i) {
        resolveInPlace(&list->items[i].description);
        resolveInPlace(&list->items[i].label);
        atLeast(widthListDescription, textWidth(list->items[i].description));
        atLeast(widthValue, textWidth(list->items[i].label));
    }
}

// Each getter returns the width from the last measure call. Before any measure call, every width
// is 0 and allItemsAreText answers true.
int labelColumnWidth()
{
    return widthLabel;
}

int descriptionColumnWidth()
{
    return widthDescription;
}

int valueColumnWidth()
{
    return widthValue;
}

int listDescriptionColumnWidth()
{
    return widthListDescription;
}

bool allItemsAreText()
{
    return onlyTextRows;
}
