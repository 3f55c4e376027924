// The choice line of the node pages: what a typed character may be on a
// page, how long an entry may grow, what Enter does with it, and what the
// action of a letter does.
#pragma once

#include <string>

struct NodePtr;

// Whether the character may stand in the entry at its position (the entry
// so far is buffer).
bool acceptsKey(NodePtr* node, int character, const std::string& buffer);
// Whether the character is valid input of the node's kind.
bool validForNode(NodePtr* node, int character);
// How many characters the entry of the node's page may hold.
int fieldWidth(NodePtr* node);
// The entry the prompt starts with: a field's current value, else empty.
std::string newEditBuffer(NodePtr* node);
// Selects the item whose number the text gives; false when none has it.
bool selectNumberedItem(const std::string& text, NodePtr* node);
// Enter: true when the prompt is done; the buffer may be emptied (an
// action) or refilled (a refused field value).
bool acceptEntry(std::string& buffer, NodePtr* node);
// Performs the action of the letter; its number, 0 when none is enabled.
int setWhichAction(int character, NodePtr* node);

// What the last prompt selected on the printer list or the panel page: a
// list index or a key position, -1 for nothing; on the printer list also the
// number of the printer typed, by which the printer is found again.
int selectedIndex();
void setSelectedIndex(int index);
unsigned selectedPrinterNumber();

// The entry of a prompt in progress.
struct PromptEntry {
    NodePtr* node;
    std::string buffer;
    int width;
    int erase;
};
// One character typed at a prompt (or INPUT_REDRAW, INPUT_SEQUENCE,
// INPUT_ENDED): echoed, erased, refused with the bell (a key's escape
// sequence too), or Enter handled; the end of input ends the program with
// endOfInputStatus. On a refused Enter the page of pageNode() is drawn again
// with the entry. The printer prompt ends the line after Enter only when
// the entry is refused. True when the prompt is done.
bool takePromptKey(PromptEntry& entry, int character, bool printerPrompt,
                   NodePtr* (*pageNode)());
// The exit status when the input ends at a prompt: 0 where the user may
// leave as with Exit, -1 where a task is left half done.
int endOfInputStatus();
// Whether the page's prompt reads an entry now (not while a field put on
// the pending list waits to be shown).
bool promptReadsInput(const NodePtr* node);
