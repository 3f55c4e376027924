// The printer rows' popup menus and their sensitivity.
#include "xui/printer/row_popup.h"

#include <cstdint>
#include <map>

#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "model/oppanel.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/privilege.h"
#include "runtime/trace_file.h"
#include "xui/printer/menu_build.h"
#include "xui/printer/menu_tables.h"

namespace {

// The popups by the row form they are built on.
std::map<Widget, Widget> popups;

const MenuItemSpec* find_item(const MenuItemSpec* table, int id)
{
    for (const MenuItemSpec* row = table; row && row->name; ++row) {
        if (row->kind == MENU_ROW_ITEM && row->id == id)
            return row;
        if (row->kind == MENU_ROW_CASCADE)
            if (const MenuItemSpec* found = find_item(row->submenu, id))
                return found;
    }
    return nullptr;
}

// The row of that id in the menu bar or the printer popup, or null.
const MenuItemSpec* menu_row(int id)
{
    if (const MenuItemSpec* row = find_item(kPrinterPopup, id))
        return row;
    return find_item(kMainMenuBar, id);
}

// Whether Motif's own press handler already watches that widget for the
// popup: it is on the popup's post-from list.
bool posts_from(Widget popup, Widget widget)
{
    WidgetList from = nullptr;
    int count = 0;
    XtVaGetValues(popup, XmNpostFromList, &from, XmNpostFromCount, &count, nullptr);
    for (int i = 0; i < count; ++i)
        if (from[i] == widget)
            return true;
    return false;
}

int item_id(Widget item)
{
    XtPointer data = nullptr;
    XtVaGetValues(item, XmNuserData, &data, nullptr);
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

void set_items(Widget menu, const PrinterNode* printer)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(menu, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i) {
        Widget child = children[i];
        Widget submenu = nullptr;
        if (XmIsCascadeButton(child) || XmIsCascadeButtonGadget(child)) {
            XtVaGetValues(child, XmNsubMenuId, &submenu, nullptr);
            if (submenu)
                set_items(submenu, printer);
            continue;
        }
        int id = item_id(child);
        if (id > 0 && menu_row(id)) {
            bool usable = menu_id_allowed(id) && popup_item_usable(id, printer);
            XtSetSensitive(child, usable);
            TraceLine("popup item %d for %u: %s\n", id, unsigned(printer->number),
                      usable ? "sensitive" : "insensitive");
        }
    }
}

}  // namespace

bool menu_id_allowed(int id)
{
    const MenuItemSpec* row = menu_row(id);
    return !row || !row->privileged || IsPrivileged() != 0;
}

bool popup_item_usable(int id, const PrinterNode* printer)
{
    if (!printer || !printer->info)
        return false;
    uint16_t bits = printer->info->features;
    switch (id) {
    case 27: return get_port_mode(printer) != 0;
    case 29: return get_port_mode(printer) != 0 && printer_offers_panel(printer);
    case 34: return bits & 0x4;
    case 32: return bits & 0x8;
    case 36:
    case 38: return bits & 0x100;
    case 49:
    case 51:
    case 22:
    case 21:
    case 25: return get_status_node(printer) != nullptr;
    default: return true;
    }
}

void post_printer_popup(Widget row, NodePtr* node, XButtonEvent* press)
{
    const PrinterNode* printer = printer_of(node);
    if (!row || !printer)
        return;
    Widget& popup = popups[row];
    if (!popup)
        popup = buildPopupMenu(row, kPrinterPopup);
    // Motif's menu follows a drag, and stays up after a click, only when its
    // own handler on a post-from widget has seen the press that posts it.
    // Once the popup is built, Motif's button grab on the row brings the row
    // every later press; the press that builds it went to the child under
    // the pointer, unseen: that child joins the list and the press goes
    // round once more (once: a widget the list refuses is posted from as is).
    Widget pressed = XtWindowToWidget(press->display, press->window);
    if (pressed && !posts_from(popup, pressed)) {
        XmAddToPostFromList(popup, pressed);
        if (posts_from(popup, pressed)) {
            XEvent again{};
            again.xbutton = *press;
            XPutBackEvent(press->display, &again);
            return;
        }
    }
    set_items(popup, printer);
    XmMenuPosition(popup, press);
    XtManageChild(popup);
}

void forget_printer_popup(Widget row)
{
    popups.erase(row);
}
