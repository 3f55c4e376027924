// The splash window: the picture "splash_screen" in a window of its own
// size, shown while the program connects to the server and drawn before
// the connection starts.
#include <poll.h>

#include <chrono>

#include <Xm/Label.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>

#include "model/gengui.h"
#include "xui/front_end.h"
#include "xui/shell/app_state.h"
#include "xui/shell/pictures.h"

namespace {

Widget splashShell = nullptr;
// The picture has been drawn: the label has had its (last) first exposure.
bool splashDrawn = false;
// How long the window manager is given to put the splash on the screen.
constexpr std::chrono::milliseconds kSplashMapWait{1000};

// Runs after the label's own drawing of an exposure (Xt calls the expose
// method before the handlers).
void splash_exposed(Widget, XtPointer, XEvent* event, Boolean*)
{
    if (event->type == Expose && event->xexpose.count == 0)
        splashDrawn = true;
}

// Processes the X events as they come until the splash is drawn, or the
// window manager has not shown it within kSplashMapWait.
void wait_splash_drawn(Widget top)
{
    Display* display = XtDisplay(top);
    const auto end = std::chrono::steady_clock::now() + kSplashMapWait;
    for (;;) {
        pump_splash_events();
        if (splashDrawn)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left.count()));
    }
    XmUpdateDisplay(top);
    XFlush(display);
}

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
    splashDrawn = false;
    XtAddEventHandler(label, ExposureMask, False, splash_exposed, nullptr);
    XtPopup(splashShell, XtGrabNone);
    wait_splash_drawn(top);
}

void close_splash()
{
    if (splashShell != nullptr)
        XtDestroyWidget(splashShell);
    splashShell = nullptr;
}
