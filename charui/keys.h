// The actions of the character pages: their numbers, letters and labels,
// the mask of the active ones, the matching of a typed letter, and the
// legend of the active actions that ends every page.
#pragma once

#include <string>
#include <vector>

enum CharAction : int {
    ACTION_FORWARD = 1,
    ACTION_BACKWARD = 2,
    ACTION_REDRAW = 3,
    ACTION_HELP = 4,
    ACTION_APPLY = 5,
    ACTION_LOCK_PANEL = 6,
    ACTION_UNLOCK_PANEL = 7,
    ACTION_RESET_PRINT_SERVER = 8,
    ACTION_RESET_PRINTER = 9,
    ACTION_ADD_PRINTER = 10,
    ACTION_REMOVE_PRINTER = 11,
    ACTION_REFRESH_PRINTER = 12,
    ACTION_NUMBERED_ITEM = 13,
    ACTION_YES = 14,
    ACTION_NO = 15,
    ACTION_OK = 16,
    ACTION_EXIT = 17,
    ACTION_CANCEL = 18,
    ACTION_ACCEPT = 19,
    ACTION_DONE = 20,
};

// Redraw, Help, Exit.
constexpr unsigned DEFAULT_ACTION_MASK = 0x20018;
// Redraw, OK, Exit: the help screen.
constexpr unsigned HELP_ACTION_MASK = 0x30008;
// Redraw, Help, Exit, Cancel: the add, remove and refresh printer dialogue.
constexpr unsigned PRINTER_DIALOGUE_MASK = 0x60018;

// One position per action in the order of the action table.
constexpr const char* KEY_LETTERS = "?ynoeafbdcraluapavh";

unsigned actionBit(int action);
// Sets or clears the action's bit: enabling answers the bit when the action
// is enabled afterwards, disabling when it was enabled before; else 0.
unsigned setActionEnabled(int action, bool enabled);
bool actionEnabled(int action);
unsigned actionMask();
void setActionMask(unsigned mask);
void clearActionMask();
void resetActionMask();

// The action's letter (0 for Numbered item) and its label (catalog text).
char actionLetter(int action);
std::string actionLabel(int action);
// The first enabled action, in match order, whose letter is the character
// (case ignored); 0 when none.
int actionForKey(int character);

// The legend entries of the enabled actions of the mask, in legend order:
// "[%c] %s, ", " %s, " for Numbered item, "[%c] %s" for Exit.
std::vector<std::string> legendEntries(unsigned mask);
// The legend laid out from the column: an entry that would reach past
// width - 2 begins a new line with one blank. One string per screen line.
std::vector<std::string> legendLines(const std::vector<std::string>& entries, int column,
                                     int width);
