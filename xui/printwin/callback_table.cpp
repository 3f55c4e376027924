// The callback-name table: 50 rows of {name, callback}, 14 filled once by
// the main window, through which the button bars of the printer windows
// bind the action names of fullgui.def.
#include <cstring>

#include <Xm/Xm.h>

#include "model/nodes.h"
#include "xui/front_end.h"
#include "xui/printwin/printwin_actions.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/callback_names.h"

namespace {

struct CallbackName {
    const char* name;
    XtCallbackProc callback;
};

// Static storage starts all rows zeroed; rows left unfilled have a null name, which
// find_callback_by_name skips.
constexpr int kRows = 50;
CallbackName table[kRows];

// Adapts closePrinterWindow to the XtCallbackProc signature by casting the client data back to
// NodePtr.
void close_window(Widget widget, XtPointer printer, XtPointer call_data)
{
    closePrinterWindow(widget, static_cast<NodePtr*>(printer), call_data);
}

// Call data is dropped; createExtStatus takes only the widget and the printer.
void ext_status(Widget widget, XtPointer printer, XtPointer)
{
    createExtStatus(widget, static_cast<NodePtr*>(printer));
}

}  // namespace

// Copies the 14 rows into the start of table. Calling it again rewrites the same rows.
void fill_callback_names()
{
    static const CallbackName rows[] = {
        {"lock_oppanel()", lockOppanel},
        {"unlock_oppanel()", unlockOppanel},
        {"detailed_settings()", detailedSettings},
        {"quick_setup()", quickSetup},
        {"resource_manager()", resourceManager},
        {"vntprt()", startQueueTool},
        {"exit()", close_window},
        {"display_button_bar_one()", showButtonBarOne},
        {"display_button_bar_two()", showButtonBarTwo},
        {"display_button_bar_three()", showButtonBarThree},
        {"display_button_bar_four()", showButtonBarFour},
        {"reset_adapter()", resetAdapter},
        {"reset_printer()", resetPrinter},
        {"create_ext_status()", ext_status},
    };
    int i = 0;
    for (const CallbackName& row : rows)
        table[i++] = row;
}

// Names are matched exactly, including the "()". A null or unknown name gives null, so that button
// gets no callback.
XtCallbackProc find_callback_by_name(const char* name)
{
    if (!name)
        return nullptr;
    for (const CallbackName& row : table)
        if (row.name && std::strcmp(row.name, name) == 0)
            return row.callback;
    return nullptr;
}
