/* Test tool: asks a top-level window to close the way a window manager's
 * close item does: a WM_PROTOCOLS client message with WM_DELETE_WINDOW, sent
 * only when the window lists that protocol. Status 0 when sent, 1 when the
 * window does not take it, 2 for a usage or display error.
 *
 *   xwmclose WINDOW        (display: $DISPLAY)
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: xwmclose WINDOW\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fputs("xwmclose: cannot open the display\n", stderr);
        return 2;
    }
    Window w = (Window)strtoul(argv[1], NULL, 0);
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom* listed = NULL;
    int count = 0, takes = 0;
    if (XGetWMProtocols(d, w, &listed, &count)) {
        for (int i = 0; i < count; ++i)
            takes |= listed[i] == delete_window;
        XFree(listed);
    }
    if (!takes) {
        XCloseDisplay(d);
        return 1;
    }
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)delete_window;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XCloseDisplay(d);
    return 0;
}
