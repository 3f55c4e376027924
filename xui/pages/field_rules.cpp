// The character, length and width rules of the node pages' text fields and
// the lines of appended text rows.
#include "xui/pages/field_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/nls.h"

namespace {

std::string text_or_empty(const char* text)
{
    return text != nullptr ? text : "";
}

// printf into a string of any length.
template <typename... Args>
std::string formatted(const char* format, Args... args)
{
    // With a null buffer, snprintf only reports the length the text needs; a result of 0 or below
    // yields an empty string.
    int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0)
        return "";
    // The extra byte holds the terminator that snprintf always writes.
    std::vector<char> buffer(size_t(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, args...);
    return std::string(buffer.data(), size_t(n));
}

}  // namespace

FieldRules string_field_rules(const StringNode* item)
{
    FieldRules rules;
    rules.flags = item->valid_type;
    rules.include = text_or_empty(item->includeCharSet);
    rules.exclude = text_or_empty(item->excludeCharSet);
    // A negative maximum length becomes 0.
    rules.limit = std::max(item->max_length, 0);
    return rules;
}

FieldRules number_field_rules(const NumberNode* item)
{
    FieldRules rules;
    rules.flags = CHAR_DIGIT;
    if (item->decimal_places > 0) {
        // The localized decimal character is copied into include before its buffer is freed.
        char* point = NLSFormat(msg::GENDecimalChar);
        rules.include = text_or_empty(point);
        NLSFree(point);
    }
    rules.limit = std::max(item->width, 0);
    return rules;
}

InsertionResult filter_insertion(const FieldRules& rules, int length, int replaced,
                                 const std::string& block, bool programmatic)
{
    InsertionResult result;
    // kept_length is what stays of the field once the replaced range goes: a length of 10 with 3
    // replaced keeps 7. A negative replaced count counts as 0, and the result never drops below 0.
    int kept_length = std::max(length - std::max(replaced, 0), 0);
    // A programmatic change skips the full-field check and the cut below, so the program can write
    // any length.
    if (!programmatic && kept_length >= rules.limit) {
        result.accept = false;
        return result;
    }
    // Each byte is tested against the class flags and the include and exclude sets. Refused bytes
    // beyond kMaxRefused are still left out of the text, but they are not recorded.
    for (char c : block) {
        if (charAllowed((unsigned char)c, rules.flags, rules.include.c_str(),
                        rules.exclude.c_str()))
            result.text += c;
        else if (result.refused.size() < kMaxRefused)
            result.refused += c;
    }
    if (!programmatic) {
        // room is never negative here, because a full field has already returned. With limit 10
        // and 7 kept, room is 3, so a filtered block "abcde" becomes "abc" with cut set.
        size_t room = size_t(rules.limit - kept_length);
        if (result.text.size() > room) {
            result.text.resize(room);
            result.cut = true;
        }
    }
    // A block whose bytes are all refused is not accepted, even when the change is programmatic.
    result.accept = !result.text.empty();
    return result;
}

FieldCheck check_field_text(int kind, void* record, const char* text)
{
    NodePtr node{nullptr, kind, record};
    FieldCheck check;
    check.stored = checkEnteredValue(&node, kind, text != nullptr ? text : "");
    check.valid = runNodeValidator(&node, kind);
    return check;
}

FieldColumns field_columns(int asked, int limit)
{
    // With asked 0 and limit 40, n is 40, giving 25 columns, scrolled; with asked 0 and limit 0,
    // no columns.
    int n = asked >= 1 ? asked : limit;
    FieldColumns c;
    if (n >= 26) {
        c.columns = 25;
        c.scrolled = true;
    } else if (n >= 1) {
        c.columns = n;
    }
    return c;
}

PageGeometry page_geometry(int label_column, int description_column, int value_column,
                           int letter_width)
{
    PageGeometry page;
    // With label 20, description 30, value 10 and letter width 7: (10 + 30 + 8) * 7 = 336 pixels,
    // and split is (336 - 13 * 7) * 100 / 336 = 72 percent.
    page.width = (value_column + std::max(label_column, description_column) + 8) * letter_width;
    // A width of 0 or less leaves split at 0 and avoids dividing by zero.
    if (page.width > 0)
        page.split = ((page.width - (value_column + 3) * letter_width) * 100) / page.width;
    return page;
}

std::string number_prompt(const char* description, int minimum, int maximum)
{
    return formatted("%s (%d - %d)", description != nullptr ? description : "", minimum, maximum);
}

std::string text_row_line(const char* label, const char* extra, const PageGeometry& page,
                          int value_column, int letter_width)
{
    std::string text = text_or_empty(label);
    int lines = int(std::count(text.begin(), text.end(), '\n'));
    // room is the split's share of the width in letters, plus 8: width 336, split 72 and letter
    // width 7 give 24192 / 700 = 34, then 42.
    int room = (letter_width > 0 ? (page.width * page.split) / (letter_width * 100) : 0) + 8;
    if (extra == nullptr)
        return formatted("%*s%s", value_column / 2 - int(text.size()) / 2, " ", text.c_str());
    // The label is cut to room bytes and padded to room plus its newline count, then extra
    // follows.
    return formatted("%-*.*s%s", lines + room, room, text.c_str(), extra);
}
