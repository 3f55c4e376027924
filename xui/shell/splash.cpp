// The splash window: the picture "splash_screen" in a window of its own
// size, shown while the program connects to the server and drawn before
// the connection starts.
#include <Xm/Label.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>

#include "model/gengui.h"
#include "xui/front_end.h"
#include "xui/shell/app_state.h"
#include "xui/shell/pictures.h"

namespace {

Widget splashShell = nullptr;

}  // namespace

// Processes the X events of the application context while any is pending.
void pump_splash_events()
{
    XtAppContext app = xui_app_context();
    while (XtAppPending(app) & XtIMXEvent)
        XtAppProcessEvent(app, XtIMXEvent);
}

void show_splash()
{
    Widget top = xui_top_level();
    if (top == nullptr || splashShell != nullptr)
        return;
    int height = 0, width = 0;
    Pixmap picture = picture_pixmap(top, get_icon_dir(), "splash_screen", &height, &width);
    splashShell = XtVaCreatePopupShell("Corvane", topLevelShellWidgetClass, top, XmNnoResize,
                                       True, nullptr);
    // Without the picture (reported by the cache) the label shows its name
    // in a window of its own size.
    Widget label = XtVaCreateManagedWidget("pix_QV", xmLabelWidgetClass, splashShell, nullptr);
    if (picture != 0) {
        XtVaSetValues(splashShell, XmNmaxWidth, width, XmNmaxHeight, height, nullptr);
        XtVaSetValues(label, XmNwidth, width, XmNheight, height, XmNlabelType, XmPIXMAP,
                      XmNlabelPixmap, picture, nullptr);
    }
    Screen* screen = XtScreen(top);
    XtVaSetValues(splashShell, XmNx, WidthOfScreen(screen) / 3, XmNy, HeightOfScreen(screen) / 3,
                  nullptr);
    XtPopup(splashShell, XtGrabNone);
    for (int i = 0; i < 400; i++) {
        pump_splash_events();
        XmUpdateDisplay(top);
    }
}

void close_splash()
{
    if (splashShell != nullptr)
        XtDestroyWidget(splashShell);
    splashShell = nullptr;
}
