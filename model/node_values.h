// Values of the pages of the definition trees: committing and reverting a
// page, reading and setting an item by its tag with the checks an entered
// value must pass, number texts, column widths of a page, and the walk that
// fills the device or queue forms from the command line.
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

// Reads a number text of a field with that many decimal places into its
// scaled int: "12.3" with 2 places is 1230, "12" is 1200. Leading blanks and
// a sign are allowed; an empty (or blank) text reads as 0. False for any
// other character, a sign or decimal character without digits, more digits
// after the decimal character than the places, or an overflow; then *bad
// points at the first offending character (or the text's end).
bool parseNumberText(const char* text, int places, int* value, const char** bad);

void measureMenuColumns(MenuNode* menu);
void measureListColumns(ListNode* list);
int labelColumnWidth();
int descriptionColumnWidth();
int valueColumnWidth();
int listDescriptionColumnWidth();
bool allItemsAreText();

// Fills the device, queue or BOOTP forms from the ParamList page by page and
// stops at their last step ("install_device()", "install_queue()",
// "add_bootp_entry()"): 0 there, -1 otherwise (message 330 when the forms ran
// out of values or went round in a circle).
int installFromParameters();
