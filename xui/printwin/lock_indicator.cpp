// The operator-panel lock indicator of a print server's graphical window:
// a small picture on the Oppanel page showing whether the panel is locked,
// with the lock and unlock buttons made sensitive to match.
#include <cstring>

#include <Xm/Label.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/privilege.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/bubble_help.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

constexpr int kUnlocked = 3, kLocked = 4;

void take_bubble_down(Widget widget)
{
    static char down[] = "D";
    showBubbleHelp(widget, down, nullptr, nullptr);
}

// Replaces the record's indicator by one showing picture.
void show_indicator(AdapterViewNode* view, const char* picture, const char* text)
{
    if (!view->oppanel_page)
        return;
    if (view->indicator)
        XtDestroyWidget(view->indicator);
    Widget page = view->oppanel_page;
    Pixmap face = picture_pixmap(page, picture_size_directory(20), picture, nullptr, nullptr);
    ResourceArgs args;
    args.add(XmNx, 398).add(XmNy, 30).add(XmNwidth, 25).add(XmNheight, 25)
        .add(XmNlabelType, XmPIXMAP).add(XmNrecomputeSize, False);
    if (face)
        args.add(XmNlabelPixmap, face);
    view->indicator = XmCreateLabel(page, const_cast<char*>("TonerHead"), args.data(),
                                    args.size());
    XtManageChild(view->indicator);
    attach_bubble_help(view->indicator, strdup(text), true);
}

}  // namespace

void showPanelLockState(int state, PrinterNode* printer)
{
    if (!is_adapter_view(printer) || !adapter_view_head() || adapter_view_head()->state == 1 ||
        !IsPrivileged())
        return;
    AdapterViewNode* view = find_adapter_view(static_cast<int>(printer->number));
    if (!view || (state != kUnlocked && state != kLocked))
        return;
    Widget off = state == kUnlocked ? view->unlock_button : view->lock_button;
    Widget on = state == kUnlocked ? view->lock_button : view->unlock_button;
    if (off) {
        XtSetSensitive(off, False);
        take_bubble_down(off);
    }
    if (on)
        XtSetSensitive(on, True);
    if (state == kUnlocked)
        show_indicator(view, "unlock_oppanel", "Op Panel is Unlocked");
    else
        show_indicator(view, "lock_oppanel", "Op Panel is locked");
}
