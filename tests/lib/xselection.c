/* Test tool: prints the text of an X selection (PRIMARY unless another is
 * named) on standard output, as a requestor like any other client. Status 0
 * with the text, 1 when no client owns the selection or it gives no text in
 * time, 2 for a usage or display error.
 *
 *   xselection [-selection NAME] [-timeout SECONDS]      (display: $DISPLAY)
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int wait_notify(Display* d, Window w, int timeout_ms, XEvent* ev)
{
    int waited = 0;
    for (;;) {
        while (XPending(d)) {
            XNextEvent(d, ev);
            if (ev->type == SelectionNotify && ev->xselection.requestor == w)
                return 0;
        }
        if (waited >= timeout_ms)
            return -1;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 50);
        waited += 50;
    }
}

int main(int argc, char** argv)
{
    const char* name = "PRIMARY";
    int timeout = 5;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "-selection") == 0 && i + 1 < argc)
            name = argv[++i];
        else if (strcmp(argv[i], "-timeout") == 0 && i + 1 < argc)
            timeout = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: xselection [-selection NAME] [-timeout SECONDS]\n");
            return 2;
        }
    }
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "xselection: cannot open the display\n");
        return 2;
    }
    Atom selection = XInternAtom(d, name, False);
    Atom property = XInternAtom(d, "XSELECTION_DATA", False);
    if (XGetSelectionOwner(d, selection) == None) {
        fprintf(stderr, "xselection: no owner of %s\n", name);
        return 1;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(d, selection, XA_STRING, property, w, CurrentTime);
    XFlush(d);
    XEvent ev;
    if (wait_notify(d, w, timeout * 1000, &ev) != 0 || ev.xselection.property == None) {
        fprintf(stderr, "xselection: %s gave no text\n", name);
        return 1;
    }
    long offset = 0;
    for (;;) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = NULL;
        if (XGetWindowProperty(d, w, property, offset, 65536, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success) {
            fprintf(stderr, "xselection: cannot read the text\n");
            return 1;
        }
        fwrite(data, 1, count * (format / 8), stdout);
        offset += count * (format / 8) / 4;
        XFree(data);
        if (after == 0)
            break;
    }
    XCloseDisplay(d);
    return 0;
}
