// The printer list on the screen: a pool of row widgets as tall as the
// view, each bound to the printer at its place in the list by the scroll
// position, and a scroll bar over the whole list. The list's passes
// (printer_list.cpp) keep one RowRecord per printer with a row and tell the
// view what changed; the view draws only the rows in sight.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>

#include "model/printer_lists.h"

struct NodePtr;
struct PrinterNode;

// A printer's row in the list, whether on the screen or not: what its row
// shows once it is in sight.
struct RowRecord {
    NodePtr* node = nullptr;
    uint32_t number = 0;
    int index = -1;       // its place in the list (see rows_set_order)
    std::string label;    // the label its place in the list was chosen by
    PrinterLineParts parts;  // the texts of the printer's line
    std::string line;     // the printer's line as the traces give it
    bool error = false;   // shown in the error colour
    Pixmap typePicture = 0, portPicture = 0;
};

// The texts of the printer's line and the line, or false when it has none
// (no StatusNode); clears the StatusNode's changed byte.
bool printer_line(PrinterNode* printer, PrinterLineParts* parts, std::string* line);
// A printer down with an error text shows that text as its status and
// counts as not in error.
bool down_with_error_text(const PrinterNode* printer);

// The row container, the work area of the main window's scrolled window
// (made unmanaged on the first call).
Widget rows_container();
// Maps the list with its rows (the end of the first build).
void rows_show();
// The rows of the list in their order; each record's index becomes its
// place. The rows in sight are bound anew.
void rows_set_order(std::vector<RowRecord*> order);
// The type and port pictures of the printer's state into the record.
void rows_take_pictures(RowRecord& record, bool error);
// The record changed (its line, pictures, colours or the panel's state):
// its row is drawn again when it is in sight.
void rows_redraw(const RowRecord& record);
// The record goes: a row in sight no longer shows it.
void rows_forget(const RowRecord& record);
// Scrolls the list so that the record's row is in sight.
void rows_reveal(const RowRecord& record);
// The panel button of the record's row while it is in sight, else null.
Widget rows_panel_button(const RowRecord& record);
