// The node pages of the X front end: every node the navigation engine makes
// current is drawn in the main window's work area (a MENU as a field form,
// a selection list as a table of choice buttons, a STRING or NUMBER as a
// prompt with a text field, a text row as one fixed text), and the page
// state the printer rows share (work area, last row, geometry, page text).
#pragma once

#include <X11/Intrinsic.h>

struct MenuNode;
struct ListNode;
struct StringNode;
struct NumberNode;
struct TextRow;

// ---- page builders (flag: the append flag, 0 from ShowNode) --------------------
void build_field_form_page(MenuNode* menu, int flag);
void build_menu_page(ListNode* list, int flag);
void build_string_page(StringNode* node, int flag);
void build_number_page(NumberNode* node, int flag);
// Append flag 0: a page of its own; else one more row on the current page.
void build_text_row_page(TextRow* row, int append);

// ---- page state -------------------------------------------------------------------
// Destroys the previous work area (and forgets its text fields), then makes
// an unmanaged XmForm (form) or XmRowColumn "workArea" in the main window's
// ScrolledWindow with args and the page's spacing.
Widget create_work_area(bool form, Arg* args, Cardinal n);
Widget get_work_area();
void set_work_area(Widget area);
Widget get_last_row();
void set_last_row(Widget row);
// The text gathered by append_text_row_line, or null.
const char* get_page_text();
void set_page_text(const char* text);
int page_width();
int page_split();
// Width and split of the page from the last column measure.
void compute_page_geometry();
// A managed XmForm "" of the page's width for one row (user data when not 0).
Widget create_row_form(Widget parent, XtPointer user_data);
// Adds the row's line to the page text.
void append_text_row_line(TextRow* row);

// Activate callback (client data: a FUNCTION_ITEM NodePtr): runs its
// next-function, then shows the navigation engine's current node.
void function_item_activated(Widget widget, XtPointer item, XtPointer call_data);
