/* Test tool: the cursor the X server shows at a point of a window. It warps
 * the pointer there and prints the XFixes serial of the cursor on view, so
 * that two points can be compared: a window without a cursor of its own
 * shows its parent's, down to the root's.
 *
 *   xshell_cursor WINDOW|root X Y    (display: $DISPLAY; X, Y relative to WINDOW)
 *
 * Status 0 with "serial N" on standard output, 2 for a usage or display error.
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        fputs("usage: xshell_cursor WINDOW|root X Y\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    int event_base, error_base;
    if (d == NULL || !XFixesQueryExtension(d, &event_base, &error_base)) {
        fputs("xshell_cursor: no display with XFIXES\n", stderr);
        return 2;
    }
    Window w = strcmp(argv[1], "root") == 0 ? DefaultRootWindow(d)
                                            : (Window)strtoul(argv[1], NULL, 0);
    XWarpPointer(d, None, w, 0, 0, 0, 0, atoi(argv[2]), atoi(argv[3]));
    XSync(d, False);
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (image == NULL) {
        fputs("xshell_cursor: no cursor image\n", stderr);
        return 2;
    }
    printf("serial %lu\n", image->cursor_serial);
    XFree(image);
    XCloseDisplay(d);
    return 0;
}
