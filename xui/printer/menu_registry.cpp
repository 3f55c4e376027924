// menuWidgetTable and its operations.
#include "xui/printer/menu_registry.h"

#include <cstdint>

#include "xui/shell/widgets.h"

namespace {

// One slot per MenuButtonId, all null at start. Writes with an id outside 0 to 68 are ignored, and
// such ids read as null.
Widget table[MENU_SLOTS] = {};

bool valid(int id)
{
    return id >= 0 && id < MENU_SLOTS;
}

int id_of(XtPointer data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

}  // namespace

void registerMenuWidget(int id, Widget widget)
{
    if (valid(id))
        table[id] = widget;
}

Widget menuWidget(int id)
{
    return valid(id) ? table[id] : nullptr;
}

void disableMenuItem(int id)
{
    set_insensitive(menuWidget(id));
}

void enableMenuItem(int id)
{
    set_sensitive(menuWidget(id));
}

void clearMenuWidgetTable()
{
    for (Widget& w : table)
        w = nullptr;
}

// The slot is emptied before the destroy, so menuWidget already returns null while the widget is
// being torn down.
void dropMenuDialog(Widget, XtPointer id, XtPointer)
{
    int slot = id_of(id);
    Widget w = menuWidget(slot);
    registerMenuWidget(slot, nullptr);
    if (w != nullptr)
        XtDestroyWidget(w);  // a widget already being destroyed is left alone
}

// Unlike dropMenuDialog, this leaves the slot holding the widget it destroys.
void destroyMenuDialog(Widget, XtPointer id, XtPointer)
{
    if (Widget w = menuWidget(id_of(id)))
        XtDestroyWidget(w);
}

void destroyWidget(Widget widget)
{
    if (widget != nullptr)
        XtDestroyWidget(widget);
}
