// What the pages, the prompt and the window-change handling share: the node
// a page belongs to, the open help screen, the page bottom and the redraw
// of a page from its window.
#pragma once

#include <functional>

struct NodePtr;
struct MenuNode;
struct ListNode;
struct MessageNode;
struct TextRow;
struct StringVector;

// The shared placeholder: a node named "" whose kind (2, 11 or 13) stands
// for the help screen, the panel page or the printer list when no
// definition node is current.
NodePtr* placeholderNode();
// The lines of the open help screen, or null; set while it is open.
StringVector* openHelpLines();
void setOpenHelpLines(StringVector* lines);
// The node of the page on the screen: the help placeholder while a help
// screen is open, else the engine's current node, else the placeholder.
NodePtr* shownPageNode();

// An empty item-number map, the window 0, 0, 0 and Numbered item disabled.
void clearItemMap();
// The paging or separator line, the legend and the prompt.
void drawPageBottom(NodePtr* node);
// Checks the form fields of a menu before it is drawn; false after it put a
// failed field on the pending list (going forward) or went back.
bool checkFormFields(MenuNode* menu);

// Draws the node's page again from its window (Redraw, Forward, Backward,
// an entry refused). With relayout (after a window change) the screen is
// cleared and the window's end is found anew for the screen's height.
void redrawCurrentPage(NodePtr* node, bool relayout);

// The body rows of a menu, list or help page from the window's start:
// numbers come from the item-number map; without a set end the first row
// that does not fit sets it, and the body is filled to the bottom area.
void drawWindowRows(int count, const std::function<void(int)>& drawItem);
void drawMenuRows(MenuNode* menu);
void drawListRows(ListNode* list);
void drawHelpRows(StringVector* lines);
// The text of a message page (plain lines).
void drawMessageText(MessageNode* message);
// The one row of a text page.
void drawTextPageRow(TextRow* row);
