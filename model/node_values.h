// Values of the pages of the definition trees: committing and reverting a
// page, reading and setting an item by its tag with the checks an entered
// value must pass, number texts, column widths of a page, and the seam
// through which the engine's validators check the fields.
#pragma once

#include "runtime/string_vector.h"

struct NodePtr;
struct MenuNode;
struct ListNode;

// Character classes of a STRING field's valid type.
enum CharClassFlags : int {
    CHAR_DIGIT = 1,
    CHAR_LETTER = 2,
    CHAR_SPACE = 4,
    CHAR_PUNCT = 8,
    CHAR_CONTROL = 16,
};

void commitNodeValues(NodePtr* node);
void revertNodeValues(NodePtr* node);

// The value text of the first item with that tag (menus searched depth
// first), or null. The text belongs to the node.
char* getNodeValue(NodePtr* node, const char* tag);
// Checks and stores the value of the first item with that tag that takes it;
// the stored text (owned by the node), or null after the check's message.
char* setNodeValue(NodePtr* node, const char* tag, const char* text);
// The tags of the page's items, depth first; null after message 301.
StringVector* getNodeTags(NodePtr* node);

bool charAllowed(int c, int flags, const char* include, const char* exclude);
// Stores a value typed into a field; a number out of range becomes the
// nearest bound (messages 136, 137) and the answer is false.
bool checkEnteredValue(NodePtr* node, int kind, const char* text);
// The field's named validator on its current text; unknown names accept.
bool runNodeValidator(NodePtr* node, int kind);

// The look-up of a validator by the name a field gives: the engine fills it
// with its validator table at start-up; unfilled, every name is unknown.
// A validator answers non-zero for a valid text.
using NodeValidator = int (*)(const char* text);
using NodeValidatorLookup = NodeValidator (*)(const char* name);
void SetNodeValidatorLookup(NodeValidatorLookup lookup);

// Reads a number text of a field with that many decimal places into its
// scaled int: "12.3" with 2 places is 1230, "12" is 1200. Leading blanks and
// a sign are allowed; an empty (or blank) text reads as 0. False for any
// other character, a sign or decimal character without digits, more digits
// after the decimal character than the places, or an overflow; then *bad
// points at the first offending character (or the text's end).
bool parseNumberText(const char* text, int places, int* value, const char** bad);
// A new text (the caller frees it) of value with that many decimal places:
// "%u" without places, else quotient, decimal character and exactly that
// many digits of the remainder ("1.05" for 105 and 2 places).
char* formatNumberValue(int value, int places);

void measureMenuColumns(MenuNode* menu);
void measureListColumns(ListNode* list);
int labelColumnWidth();
int descriptionColumnWidth();
int valueColumnWidth();
int listDescriptionColumnWidth();
bool allItemsAreText();
