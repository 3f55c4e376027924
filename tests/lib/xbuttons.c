/* Test tool: presses and releases a pointer button where the pointer is, as
 * one batch of XTEST requests that reaches the X server in one write: the
 * server stamps the events one right after another, so that a double click
 * stays one however long this tool waits for a processor on a busy machine.
 * "menu" between two steps waits until a menu window (an override-redirect
 * window on the root) maps, at most SECONDS, before the steps after it go.
 * "after=TIME" waits until the server's clock (its timestamps, in ms) has
 * passed TIME before the steps after it go: a toolkit takes two clicks, or
 * a press and its release, that come within its multi-click time of each
 * other for one gesture. Returns once the server has made the events, and
 * prints "time T": the server's clock then (not before the last event's
 * timestamp). Status 0; 1 when no menu window mapped in time (the steps
 * after it are still sent, so that no button stays down); 2 for a usage or
 * display error.
 *
 *   xbuttons BUTTON STEP...    STEP: down, up, menu[=SECONDS] (60 s), after=TIME
 *   xbuttons 1 down up down up                    a double click
 *   xbuttons 3 down menu up                       a click that posts a menu,
 *                                                 released once it shows
 *   xbuttons 3 after=52731 up                     the end of a drag that began
 *                                                 with a press at 52231, taken
 *                                                 as a drag under a multi-click
 *                                                 time of 500 ms
 *
 * (display: $DISPLAY)
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* Seconds of a "menu[=SECONDS]" step, or -1 when the step is not one. */
static double menu_wait(const char* step)
{
    if (strcmp(step, "menu") == 0)
        return 60;
    if (strncmp(step, "menu=", 5) != 0)
        return -1;
    char* end = NULL;
    double seconds = strtod(step + 5, &end);
    return end != step + 5 && *end == '\0' && seconds >= 0 ? seconds : -1;
}

/* The time of an "after=TIME" step, or -1 when the step is not one. */
static long long after_time(const char* step)
{
    if (strncmp(step, "after=", 6) != 0)
        return -1;
    char* end = NULL;
    unsigned long long t = strtoull(step + 6, &end, 10);
    return end != step + 6 && *end == '\0' && t <= 0xffffffffULL ? (long long)t : -1;
}

/* The server's clock: the timestamp of a zero-length change to a property
 * of clock (a window of this tool whose property changes are selected). */
static Time server_time(Display* d, Window clock)
{
    XChangeProperty(d, clock, XA_WM_NAME, XA_STRING, 8, PropModeAppend, (unsigned char*)"", 0);
    XEvent ev;
    XWindowEvent(d, clock, PropertyChangeMask, &ev);
    return ev.xproperty.time;
}

/* Waits until the server's clock has passed t (a wrapping 32-bit count). */
static void wait_server_time(Display* d, Window clock, Time t)
{
    for (;;) {
        long ahead = (long)(int32_t)(uint32_t)(t - server_time(d, clock));
        if (ahead < 0)
            return;
        long ms = ahead + 1;
        struct timespec pause = {ms / 1000, ms % 1000 * 1000000L};
        nanosleep(&pause, NULL);
    }
}

/* Waits for the MapNotify of an override-redirect child of the root (the
 * root's substructure is selected); 0 once one came, -1 after seconds. */
static int wait_menu(Display* d, double seconds)
{
    double deadline = now() + seconds;
    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == MapNotify && ev.xmap.override_redirect)
                return 0;
        }
        double left = deadline - now();
        if (left <= 0)
            return -1;
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, (int)(left * 1000) + 1);
    }
}

int main(int argc, char** argv)
{
    unsigned button = argc > 2 ? (unsigned)strtoul(argv[1], NULL, 10) : 0;
    int menus = 0;
    for (int i = 2; i < argc; ++i) {
        if (menu_wait(argv[i]) >= 0)
            ++menus;
        else if (after_time(argv[i]) < 0 && strcmp(argv[i], "down") != 0 &&
                 strcmp(argv[i], "up") != 0)
            button = 0;
    }
    if (button < 1 || button > 5) {
        fputs("usage: xbuttons BUTTON down|up|menu[=SECONDS]|after=TIME...\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fputs("xbuttons: cannot open the display\n", stderr);
        return 2;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        fputs("xbuttons: the X server has no XTEST\n", stderr);
        XCloseDisplay(d);
        return 2;
    }
    if (menus)
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSetWindowAttributes attributes = {.event_mask = PropertyChangeMask};
    Window clock = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
    // The steps are queued in Xlib's buffer only: XSync writes them together
    // (up to a wait for a menu, which writes those before it) and waits until
    // the server has handled them.
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        double seconds = menu_wait(argv[i]);
        long long t = after_time(argv[i]);
        if (seconds >= 0) {
            XSync(d, False);
            if (wait_menu(d, seconds) != 0)
                status = 1;
        } else if (t >= 0) {
            XSync(d, False);
            wait_server_time(d, clock, (Time)t);
        } else {
            XTestFakeButtonEvent(d, button, strcmp(argv[i], "down") == 0, CurrentTime);
        }
    }
    XSync(d, False);
    printf("time %lu\n", (unsigned long)server_time(d, clock));
    XCloseDisplay(d);
    return status;
}
