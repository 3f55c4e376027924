// The screens of the full manager on a character terminal: the printer
// list, the operator panel of the printer chosen on it, the printer prompt's
// closing step and the printer actions of both pages.
#pragma once

#include <cstdint>

struct NodePtr;
struct PrinterNode;
struct OpPanelDef;

// ---- the printer list (printer_list.cpp) ------------------------------------------
// Redraws the printer list, or the panel page when a panel is open: the
// screen of the full manager when no definition page is current.
void redrawPrinterScreen();
// The same after a window-size change: the list is laid out anew for the
// screen's height.
void relayoutPrinterScreen();
// Draws the list again from its page window (Forward, Backward, Redraw).
void redrawPrinterList();
// Writes one line of the list; false when the printer has no line text.
bool formatPrinterLine(PrinterNode* printer, int listIndex, bool inError);
// The step that ends every printer prompt when no definition node is
// current: close the panel (an action ended the prompt), open the panel of
// the printer typed, or press the panel key typed.
void selectPrinterChoice();
// How many times the list or the panel page was drawn (the prompt writes
// its entry again after a draw).
unsigned printerScreenDraws();
void countPrinterScreenDraw();

// ---- the open panel (printer_list.cpp) --------------------------------------------
// The printer whose panel is open, or null; looked up by its number, so a
// printer removed meanwhile is no longer found.
PrinterNode* panelPrinter();
bool panelOpen();
// The panel definition of the open panel's printer type (null: none).
const OpPanelDef* panelDefinition();

// ---- the panel page (panel_page.cpp) ----------------------------------------------
// The key code of the panel key numbered k (0 when none).
int panelKeyCode(int k);
void drawPanelGrid(PrinterNode* printer);

// ---- actions (printer_actions.cpp) ------------------------------------------------
// The printer actions of the panel and the printer list (CharAction Lock
// Panel to Refresh Printer): Lock Panel and Unlock Panel send their request
// for the printer whose panel is open, Reset Print Server and Reset Printer
// after the user confirmed; Add printer, Remove Printer and Refresh Printer
// run their dialogue and show the printer list after it (the caller has set
// the dialogue's keys and the cooked terminal, and puts back the keys and
// the page window afterwards).
void runPrinterAction(int action);
