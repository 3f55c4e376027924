// The message area of the full manager's printer screens: information
// messages that come while the printer list or a panel page is the page
// (the load's warnings, the answers to the printer actions, time-outs) are
// kept as lines under the list, as the X manager's message window keeps
// them, instead of a page that waits for a key: a message never takes keys
// typed for the page under it.
#pragma once

struct MessageNode;

// Lines the area shows at most: the newest lines of the messages kept.
constexpr int kMessageAreaLines = 3;

// Keeps an information message in the area when the printer screens are
// the page (the full manager with no definition node current, its list
// drawn or still loading); false when it is to be shown as a page.
bool keepInMessageArea(MessageNode* message);
// Lines a printer screen keeps for the area above its bottom area: none
// until a message was kept, then kMessageAreaLines.
int messageAreaHeight();
// Writes the area into what is left above the bottom area: its newest
// lines (as many as fit), the newest last, blank lines above them.
void drawMessageArea();

// What the area asks of the printer screen on the terminal.
enum MessageAreaChange {
    AREA_UNCHANGED,
    AREA_REDRAW,    // messages came since the screen was drawn
    AREA_RELAYOUT,  // the first came: the screen's body is shorter now
};
MessageAreaChange messageAreaChange();
