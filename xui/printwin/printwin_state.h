// What the parts of the graphical printer window share among themselves:
// the tab records by printer number, the list of print-server windows
// (AdapterViewNode), the StatusNode's window words, the module flags of the
// window's actions, and the builders each part offers the others.
#pragma once

#include <functional>
#include <string>

#include <X11/Intrinsic.h>

#include "xui/printwin/printwin_pages.h"

struct NodePtr;
struct PrinterNode;
struct StatusNode;
struct ButtonBarDef;
struct GuiItemDef;

// ---- tab records -------------------------------------------------------------------

constexpr int TAB_MAX = 10;
constexpr int TAB_IN_USE = 12345;

struct TabRecord {
    int count;            // tabs built (3 or 4)
    Widget pages[TAB_MAX];
    Widget tabs[TAB_MAX];
    int current;          // page shown
    int in_use;           // TAB_IN_USE while the slot's window is open
};

// The record of a window slot (the printer number), made on first use; the
// records are kept by number, so no number indexes past a table.
TabRecord* tab_record(int slot);
// The record when one was made, else null.
TabRecord* find_tab_record(int slot);

// ---- print-server windows ------------------------------------------------------------

struct AdapterViewNode {
    Widget oppanel_page;
    Widget lock_button;
    Widget unlock_button;
    int printer_number;
    int state;  // 1 once the printer row's panel button was used
    Widget indicator;  // the lock indicator shown, or null
    AdapterViewNode* next;
};

AdapterViewNode* adapter_view_head();
AdapterViewNode* adapter_view_current();
// Appends a new record and makes it the current one.
AdapterViewNode* append_adapter_view(Widget oppanel_page, int printer_number);
// Unlinks and frees the record of that printer number; 1 when there was one.
int remove_adapter_view(int printer_number);
AdapterViewNode* find_adapter_view(int printer_number);

// ---- the StatusNode's window words -----------------------------------------------------

// The word of the StatusNode (EXT_STATUS_..., xui/printwin/printwin_pages.h).
Widget status_word(const StatusNode* status, ExtStatusWord word);
void set_status_word(StatusNode* status, ExtStatusWord word, Widget widget);

// ---- module flags of the window's actions -----------------------------------------------

// Set between a Close button and the destroy callback that follows it.
int list_entry_guard();
void set_list_entry_guard(int flag);

// ---- builders ------------------------------------------------------------------------

// 1 for a print server without a known printer model (model class above 1000).
bool is_adapter_view(const PrinterNode* printer);
int tabCountForModel(const PrinterNode* printer);
void buildPrinterBoard(NodePtr* printer, Widget shell, int number);
void embedPanel(Widget page, NodePtr* printer, int row);
bool isButtonBarPage(const PrinterNode* printer, int page);
void buildButtonBar(NodePtr* printer, const ButtonBarDef* bar, int page, bool shown);
void buildPictureBoard(NodePtr* printer, const GuiItemDef* row, int i);
void buildPrinterPicture(NodePtr* printer, int i);
// Builds the notebook of count tabs on parent; the record of slot.
TabRecord* buildTabPages(Widget parent, int x, int y, int width, int height, int count, int slot,
                         int model_class);
// Offers the tab no longer: insensitive, its page never shown (the first
// other page is shown when it was the current one).
void withholdTab(TabRecord* record, int tab);
void buildExtendedStatusList(Widget page, NodePtr* printer);
// The tiled board's Expose handler; client data the board.
void restackOnExpose(Widget widget, XtPointer board, XEvent* event, Boolean* go_on);
void restackPictureWindows(Widget board);
void printerWindowDestroyed(Widget widget, XtPointer printer, XtPointer call_data);
// The shell that holds the printer's board, or null.
Widget printer_window_shell(const PrinterNode* printer);
// Background "white" for model classes 8 to 22 and above 1000.
bool has_white_background(int model_class);

// Attaches bubble help with text (a string from malloc, handed over: freed
// when the widget is destroyed) for enter and leave events, and for button
// presses when presses is set.
void attach_bubble_help(Widget widget, char* text, bool presses);

struct NodeList;
struct StatusEntry;
// The entry of list whose status key is key, or key less "#250", "#500" or
// "#2000" (a tray piece named with its capacity); null.
const StatusEntry* status_entry_for_piece(const NodeList* list, const char* key);
// The model label of a picture board: the model name (at most four words
// for a print server without a printer model).
std::string model_label_text(const PrinterNode* printer);

// A label's place and text.
struct LabelBox {
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;  // lines joined by line feeds
};
// The box of a model label that shows all its text: the box as defined
// when the text fits it; else widened to the right up to room_right (the
// parent's inner right edge), and when that is not enough the text broken
// at blanks into lines that fit, the box as wide as its widest line (moved
// left when a line still overreaches room_right) and as tall as its lines.
// width_of gives a line's width in pixels.
LabelBox fit_label_box(const LabelBox& defined, int room_right, int line_height,
                       const std::function<int(const std::string&)>& width_of);
