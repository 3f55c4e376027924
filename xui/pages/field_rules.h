// What a text field of a node page allows, decided without a display: the
// characters and the length limit of its item, the filtering of a typed or
// pasted block, the field's visible columns, and the lines of text-row
// pages.
#pragma once

#include <string>

struct StringNode;
struct NumberNode;

// The characters and the length a field takes: class flags (1 digit,
// 2 letter, 4 space, 8 punctuation, 16 control), the include and exclude
// sets, and the longest text it holds.
struct FieldRules {
    int flags = 0;
    std::string include;
    std::string exclude;
    int limit = 0;
};

// A text item: its valid type and sets; the limit is its maximum length,
// which is also the room its value has in the node.
FieldRules string_field_rules(const StringNode* item);
// A number item: digits, the decimal character when it has decimal places;
// the limit is its width.
FieldRules number_field_rules(const NumberNode* item);

// The refused characters of one insertion that are remembered and reported.
constexpr size_t kMaxRefused = 8192;

struct InsertionResult {
    bool accept = true;   // false: nothing is inserted
    std::string text;     // the block as it is inserted
    std::string refused;  // refused characters, in order
    bool cut = false;     // the block was shortened to the room left
};

// Filters a block inserted into a field that holds length characters, of
// which replaced are being replaced by the block. Outside a change the
// program makes itself (programmatic), a full field refuses the insertion
// and a block longer than the room left is cut to it.
InsertionResult filter_insertion(const FieldRules& rules, int length, int replaced,
                                 const std::string& block, bool programmatic);

// What leaving a field does with its text: the item stores it (a number
// out of range takes the nearer bound, stored false) and its validator
// judges the stored value (valid).
struct FieldCheck {
    bool stored = false;
    bool valid = false;
};
// kind STRING with a StringNode record or NUMBER with a NumberNode record.
FieldCheck check_field_text(int kind, void* record, const char* text);

// The visible columns of a field and whether it scrolls: asked columns
// of 1 to 25 as they are, more become 25 and scrolled; without asked
// columns the limit decides the same way, and a limit of 0 gives none (0).
struct FieldColumns {
    int columns = 0;
    bool scrolled = false;
};
FieldColumns field_columns(int asked, int limit);

// Width and split of a field form in pixels and percent, from the column
// measures in characters.
struct PageGeometry {
    int width = 0;
    int split = 0;
};
PageGeometry page_geometry(int label_column, int description_column, int value_column,
                           int letter_width);

// The row text or prompt of a number item: "%s (%d - %d)" of its
// description, minimum and maximum.
std::string number_prompt(const char* description, int minimum, int maximum);

// One line of an appended text row: the label centred over the value
// column without extra text, else the label cut to the split's width and
// the extra text after it.
std::string text_row_line(const char* label, const char* extra, const PageGeometry& page,
                          int value_column, int letter_width);
