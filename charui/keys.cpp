// Actions of the character pages: mask, letters, labels, matching and the
// legend, and the enable and disable operations of the switchable ones.
#include "charui/keys.h"

#include <cctype>

#include "charui/charui.h"
#include "runtime/nls.h"

namespace {

// Mask of the enabled actions, shared by every function below: bit n stands for action n (bit 0 is
// never set by actionBit), and it starts as DEFAULT_ACTION_MASK, which resetActionMask restores.
unsigned mask = DEFAULT_ACTION_MASK;

// One row per action: where its letter sits in KEY_LETTERS and which catalog message is its label.
struct ActionRow {
    int position;  // in KEY_LETTERS, -1 for none
    int label;     // catalog message
};

// Indexed by action number.
const ActionRow actions[] = {
    {-1, 0},
    {6, msg::GENForward},
    {7, msg::GENBackward},
    {10, msg::GENRedraw},
    {0, msg::GENHelp},
    {11, msg::VNTSetEntries},
    {12, msg::QVLockPanelsTitle},
    {13, msg::QVUnlockPanelsTitle},
    {14, msg::QVResetAdaptersTitle},
    {15, msg::QVResetPrintersTitle},
    {16, msg::QVAddPrinterTitle},
    {17, msg::QVRemovePrinterTitle},
    {18, msg::QVViewRefreshTitle},
    {-1, msg::GENRange},
    {1, msg::GENYes},
    {2, msg::GENNo},
    {3, msg::GENOk},
    {4, msg::GENExit},
    {9, msg::GENCancel},
    {5, msg::VNTAccept},
    {8, msg::VNTDone},
};
// Equals the highest action number; the table has one row more, because row 0 is never reached
// through validAction.
constexpr int ACTION_COUNT = 20;

// Order in which a typed letter is tried: when two enabled actions share a letter, the earlier one
// wins; Numbered item is left out because it has no letter.
const int matchOrder[] = {
    ACTION_ACCEPT,      ACTION_CANCEL,       ACTION_APPLY,          ACTION_DONE,
    ACTION_EXIT,        ACTION_HELP,         ACTION_BACKWARD,       ACTION_FORWARD,
    ACTION_REDRAW,      ACTION_YES,          ACTION_NO,             ACTION_OK,
    ACTION_LOCK_PANEL,  ACTION_UNLOCK_PANEL, ACTION_RESET_PRINT_SERVER, ACTION_RESET_PRINTER,
    ACTION_ADD_PRINTER, ACTION_REMOVE_PRINTER, ACTION_REFRESH_PRINTER,
};

// Order of the legend entries; Forward and Backward are absent because the paging line shows them,
// and Exit comes last, so it is the entry written without a trailing comma.
const int legendOrder[] = {
    ACTION_NUMBERED_ITEM, ACTION_ADD_PRINTER, ACTION_REMOVE_PRINTER, ACTION_REFRESH_PRINTER,
    ACTION_ACCEPT,        ACTION_APPLY,       ACTION_DONE,           ACTION_CANCEL,
    ACTION_YES,           ACTION_NO,          ACTION_OK,             ACTION_LOCK_PANEL,
    ACTION_UNLOCK_PANEL,  ACTION_RESET_PRINT_SERVER, ACTION_RESET_PRINTER, ACTION_REDRAW,
    ACTION_HELP,          ACTION_EXIT,
};

bool validAction(int action)
{
    return action >= 1 && action <= ACTION_COUNT;
}

}  // namespace

// An invalid number gives 0, so every mask operation on it changes nothing and actionEnabled
// answers false; for example, ACTION_EXIT (17) gives 0x20000.
unsigned actionBit(int action)
{
    return validAction(action) ? 1u << action : 0;
}

// An invalid action leaves the mask alone and answers 0 in both branches.
unsigned setActionEnabled(int action, bool enabled)
{
    unsigned bit = actionBit(action);
    if (enabled) {
        mask |= bit;
        return mask & bit;
    }
    unsigned before = mask & bit;
    mask &= ~bit;
    return before;
}

bool actionEnabled(int action)
{
    return (mask & actionBit(action)) != 0;
}

unsigned actionMask()
{
    return mask;
}

void setActionMask(unsigned m)
{
    mask = m;
}

void clearActionMask()
{
    mask = 0;
}

void resetActionMask()
{
    mask = DEFAULT_ACTION_MASK;
}

// Answers 0 for an invalid number and for a row with position -1 (row 13, Numbered item).
char actionLetter(int action)
{
    if (!validAction(action) || actions[action].position < 0)
        return 0;
    return KEY_LETTERS[actions[action].position];
}

std::string actionLabel(int action)
{
    if (!validAction(action))
        return std::string();
    // The formatted text is copied into the string before NLSFree releases it; a null result gives
    // an empty label.
    char* text = NLSFormat(actions[action].label);
    std::string label = text ? text : "";
    NLSFree(text);
    return label;
}

int actionForKey(int character)
{
    // Only 1 to 255 are tried, which keeps the argument to std::tolower in range; actions without
    // a letter give 0 and never match a positive character.
    if (character <= 0 || character > 255)
        return 0;
    int typed = std::tolower(character);
    for (int action : matchOrder)
        if (actionEnabled(action) && std::tolower((unsigned char)actionLetter(action)) == typed)
            return action;
    return 0;
}

std::vector<std::string> legendEntries(unsigned m)
{
    std::vector<std::string> entries;
    for (int action : legendOrder) {
        if ((m & actionBit(action)) == 0)
            continue;
        std::string label = actionLabel(action);
        // Numbered item has no letter, so its entry carries no brackets.
        if (action == ACTION_NUMBERED_ITEM)
            entries.push_back(" " + label + ", ");
        else if (action == ACTION_EXIT)
            entries.push_back(std::string("[") + actionLetter(action) + "] " + label);
        else
            entries.push_back(std::string("[") + actionLetter(action) + "] " + label + ", ");
    }
    return entries;
}

// The result starts with one empty line; if the first entry already does not fit, that first line
// stays empty.
std::vector<std::string> legendLines(const std::vector<std::string>& entries, int column,
                                     int width)
{
    std::vector<std::string> lines(1);
    for (const std::string& entry : entries) {
        // Widths are counted by string size. Example: with width 80, column 70 and a 10-character
        // entry, 70 + 10 + 2 = 82 > 80, so the entry goes to a new line, whose leading blank makes
        // its column 1.
        if (column + int(entry.size()) + 2 > width) {
            lines.push_back(" ");
            column = 1;
        }
        lines.back() += entry;
        column += int(entry.size());
    }
    return lines;
}

// ---- the switchable actions --------------------------------------------------------

#define CHAR_KEY(name, action)                  \
    void enable##name##Key()                    \
    {                                           \
        setActionEnabled(action, true);         \
    }                                           \
    void disable##name##Key()                   \
    {                                           \
        setActionEnabled(action, false);        \
    }

// Each line defines an enable and a disable function for one action and ignores the answer of
// setActionEnabled; Redraw, Help, Yes, No, OK and Exit get no such pair here and change only
// through the mask setters.
CHAR_KEY(Forward, ACTION_FORWARD)
CHAR_KEY(Backward, ACTION_BACKWARD)
CHAR_KEY(Apply, ACTION_APPLY)
CHAR_KEY(LockPanel, ACTION_LOCK_PANEL)
CHAR_KEY(UnlockPanel, ACTION_UNLOCK_PANEL)
CHAR_KEY(ResetPrintServer, ACTION_RESET_PRINT_SERVER)
CHAR_KEY(ResetPrinter, ACTION_RESET_PRINTER)
CHAR_KEY(AddPrinter, ACTION_ADD_PRINTER)
CHAR_KEY(RemovePrinter, ACTION_REMOVE_PRINTER)
CHAR_KEY(RefreshPrinter, ACTION_REFRESH_PRINTER)
CHAR_KEY(NumberedItem, ACTION_NUMBERED_ITEM)
CHAR_KEY(Cancel, ACTION_CANCEL)
CHAR_KEY(Accept, ACTION_ACCEPT)
CHAR_KEY(Done, ACTION_DONE)
