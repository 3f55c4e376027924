/* Test tool: asks a running Xt program for its widget tree, or for a round
 * trip through its event loop, by the editres protocol, which every Motif
 * shell answers. The display is
 * $DISPLAY; WINDOW is a window of the program (decimal or 0x hex): the
 * request goes to the top-level window it lies in, a shell of the program
 * (for a menu's, see below).
 *
 *   xeditres tree WINDOW
 *       one line per widget: "<ids> <path> <class> <window>", where ids is
 *       the widget's chain of identifiers from the root ("a,b,c" in hex),
 *       path its names joined by "." and window its X window (0 unrealized,
 *       2 a windowless gadget)
 *
 *   xeditres sync WINDOW
 *       no output: returns once the program has answered (the tree's
 *       request), a round trip through its event loop
 *
 *   xeditres sync-in-menu WINDOW
 *       sync and print "menu" when WINDOW lies in a menu (see below), else
 *       nothing
 *
 * The protocol's other requests name widgets by 32-bit identifiers, which
 * the toolkit cannot match on a 64-bit host; the tree alone is reliable.
 *
 * A menu or a bubble is a top-level window of its own (override-redirect)
 * whose shell does not answer the protocol: a WINDOW in one is taken for a
 * shell window (with WM_CLASS) of the same program, the same X client
 * (its windows share the client's part of their identifiers). Status 3 when
 * the program has none, or WINDOW is gone.
 *
 * Status 0, 1 when the program answers with an error, 2 for usage errors and
 * when no answer comes (no step of the exchange within a minute: a loaded
 * machine can hold a program up for many seconds).
 *
 * The program answers after it has handled every event that reached it
 * before the request: a finished exchange is a round trip through its event
 * loop.
 *
 * The exchange (all numbers big-endian): the tool owns the selection
 * "EditresComm" and sends the shell a ClientMessage "Editres" {time,
 * selection, ident, protocol version 5}; the program asks for the selection
 * with the target "EditresCommand" and gets the request, type
 * "EditresProtocol": ident (8), op (8), length (32), data; it then owns the
 * selection itself, and the tool asks for it with the target
 * "EditresClientVal": ident (8), reply type (8; 0 formatted, 1 a message,
 * 2 protocol mismatch), length (32), data. Strings are a 16-bit length and
 * the bytes; a widget is a 16-bit count of 32-bit identifiers.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h> /* the resource mask that every client's identifiers share */
#include <X11/Xutil.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { OP_TREE = 0 };
enum { IDENT = 7, VERSION = 5 };

static Display* dpy;
static Window self;
static Atom aEditres, aCommand, aComm, aClientVal, aProtocol;

struct buffer {
    unsigned char* data;
    size_t size, pos;
};

static void put8(struct buffer* b, unsigned v)
{
    b->data = realloc(b->data, b->size + 1);
    b->data[b->size++] = (unsigned char)v;
}

static void put16(struct buffer* b, unsigned v)
{
    put8(b, v >> 8);
    put8(b, v);
}

static void put32(struct buffer* b, uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}

static int get8(struct buffer* b, unsigned* v)
{
    if (b->pos + 1 > b->size)
        return -1;
    *v = b->data[b->pos++];
    return 0;
}

static int get16(struct buffer* b, unsigned* v)
{
    unsigned hi, lo;
    if (get8(b, &hi) || get8(b, &lo))
        return -1;
    *v = hi << 8 | lo;
    return 0;
}

static int get32(struct buffer* b, uint32_t* v)
{
    unsigned hi, lo;
    if (get16(b, &hi) || get16(b, &lo))
        return -1;
    *v = (uint32_t)hi << 16 | lo;
    return 0;
}

/* A string of the reply, newly allocated. */
static char* get_string(struct buffer* b)
{
    unsigned n;
    if (get16(b, &n) || b->pos + n > b->size)
        return NULL;
    char* s = malloc(n + 1);
    memcpy(s, b->data + b->pos, n);
    s[n] = '\0';
    b->pos += n;
    return s;
}

static int next_event(XEvent* ev, int timeout_ms)
{
    for (int waited = 0;; waited += 20) {
        if (XPending(dpy)) {
            XNextEvent(dpy, ev);
            return 0;
        }
        if (waited >= timeout_ms)
            return -1;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 20);
    }
}

/* One request and its reply; the reply's data after the header in *reply,
 * its type as the result; -1 when no answer comes. */
static int exchange(Window target, unsigned op, struct buffer* data, struct buffer* reply)
{
    struct buffer request = {0};
    put8(&request, IDENT);
    put8(&request, op);
    put32(&request, (uint32_t)data->size);
    for (size_t i = 0; i < data->size; i++)
        put8(&request, data->data[i]);

    /* A timestamp for the selection: a zero-length property append. */
    XSelectInput(dpy, self, PropertyChangeMask);
    XChangeProperty(dpy, self, aComm, XA_STRING, 8, PropModeAppend, (unsigned char*)"", 0);
    XEvent ev;
    XWindowEvent(dpy, self, PropertyChangeMask, &ev);
    Time now = ev.xproperty.time;
    XSetSelectionOwner(dpy, aComm, self, now);

    XClientMessageEvent cm;
    memset(&cm, 0, sizeof cm);
    cm.type = ClientMessage;
    cm.window = target;
    cm.message_type = aEditres;
    cm.format = 32;
    cm.data.l[0] = (long)now;
    cm.data.l[1] = (long)aComm;
    cm.data.l[2] = IDENT;
    cm.data.l[3] = VERSION;
    XSendEvent(dpy, target, False, 0, (XEvent*)&cm);
    XFlush(dpy);

    while (next_event(&ev, 60000) == 0) {
        if (ev.type == SelectionRequest) {
            XSelectionRequestEvent* r = &ev.xselectionrequest;
            XSelectionEvent n;
            memset(&n, 0, sizeof n);
            n.type = SelectionNotify;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            n.time = r->time;
            n.property = None;
            if (r->target == aCommand) {
                XChangeProperty(dpy, r->requestor, r->property, aProtocol, 8, PropModeReplace,
                                request.data, (int)request.size);
                n.property = r->property;
            }
            XSendEvent(dpy, r->requestor, False, 0, (XEvent*)&n);
            XFlush(dpy);
        } else if (ev.type == SelectionClear) {
            XConvertSelection(dpy, aComm, aClientVal, aComm, self, CurrentTime);
            XFlush(dpy);
        } else if (ev.type == SelectionNotify) {
            if (ev.xselection.property == None)
                return -1;
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* bytes = NULL;
            if (XGetWindowProperty(dpy, self, aComm, 0, 1 << 24, True, AnyPropertyType, &type,
                                   &format, &count, &after, &bytes) != Success)
                return -1;
            reply->data = malloc(count + 1);
            memcpy(reply->data, bytes, count);
            reply->size = count;
            reply->pos = 0;
            XFree(bytes);
            unsigned ident, kind;
            uint32_t length;
            if (get8(reply, &ident) || get8(reply, &kind) || get32(reply, &length))
                return -1;
            return (int)kind;
        }
    }
    return -1;
}

/* Reports a reply that is not formatted data; the status to end with. */
static int failed(int kind, struct buffer* reply)
{
    if (kind < 0) {
        fprintf(stderr, "xeditres: no answer\n");
        return 2;
    }
    if (kind == 1) {
        char* s = get_string(reply);
        fprintf(stderr, "xeditres: %s\n", s ? s : "error");
    } else {
        fprintf(stderr, "xeditres: protocol mismatch\n");
    }
    return 1;
}

static int print_ids(struct buffer* b)
{
    unsigned n;
    if (get16(b, &n))
        return -1;
    for (unsigned i = 0; i < n; i++) {
        uint32_t id;
        if (get32(b, &id))
            return -1;
        printf(i ? ",%x" : "%x", id);
    }
    return 0;
}

static int tree(Window target)
{
    struct buffer data = {0}, reply = {0};
    int kind = exchange(target, OP_TREE, &data, &reply);
    if (kind != 0)
        return failed(kind, &reply);
    unsigned count;
    if (get16(&reply, &count))
        return 1;
    /* Names accumulate along each widget's chain: entries come parents
     * first, so a table of (id, name) by depth gives the path. */
    char* names[256] = {0};
    for (unsigned e = 0; e < count; e++) {
        size_t start = reply.pos;
        unsigned depth;
        if (get16(&reply, &depth) || depth == 0 || depth > 256)
            return 1;
        reply.pos = start;
        if (print_ids(&reply))
            return 1;
        char* name = get_string(&reply);
        char* class = get_string(&reply);
        uint32_t window;
        if (name == NULL || class == NULL || get32(&reply, &window))
            return 1;
        free(names[depth - 1]);
        names[depth - 1] = name;
        putchar(' ');
        for (unsigned i = 0; i < depth; i++)
            printf(i ? ".%s" : "%s", names[i] ? names[i] : "");
        printf(" %s %u\n", class, window);
        free(class);
    }
    return 0;
}

/* Errors of windows that went meanwhile end the call that met them, not
 * the tool. */
static int ignore_error(Display* d, XErrorEvent* e)
{
    return 0;
}

/* A round trip: the tree asked for and not read. */
static int sync_with(Window target)
{
    struct buffer data = {0}, reply = {0};
    int kind = exchange(target, OP_TREE, &data, &reply);
    return kind == 0 ? 0 : failed(kind, &reply);
}

/* The top-level window (a child of the root) that window lies in; None
 * when window is gone. */
static Window top_level(Window window)
{
    for (;;) {
        Window root, parent, *children = NULL;
        unsigned n = 0;
        if (!XQueryTree(dpy, window, &root, &parent, &children, &n))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return window;
        window = parent;
    }
}

static int has_class(Window window)
{
    XClassHint hint;
    if (!XGetClassHint(dpy, window, &hint))
        return 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return 1;
}

static int viewable(Window window)
{
    XWindowAttributes a;
    return XGetWindowAttributes(dpy, window, &a) && a.map_state == IsViewable;
}

/* The shell that answers for window: its top-level window when that is a
 * shell (it has WM_CLASS), else a shell window of the same client, a
 * viewable one first; None when there is none. */
static Window shell_of(Window window)
{
    Window top = top_level(window);
    if (top == None || has_class(top))
        return top;
    unsigned long client = top & ~dpy->resource_mask;
    Window root, parent, *children = NULL, found = None;
    unsigned n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return None;
    for (unsigned i = 0; i < n; i++) {
        if ((children[i] & ~dpy->resource_mask) != client ||
            !has_class(children[i]))
            continue;
        if (found == None || viewable(children[i]))
            found = children[i];
        if (viewable(found))
            break;
    }
    if (children)
        XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    const char* op = argc == 3 ? argv[1] : "";
    int menu_only = strcmp(op, "sync-in-menu") == 0;
    if (strcmp(op, "tree") != 0 && strcmp(op, "sync") != 0 && !menu_only) {
        fprintf(stderr, "usage: xeditres tree|sync|sync-in-menu WINDOW\n");
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    if (dpy == NULL) {
        fprintf(stderr, "xeditres: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_error);
    Window window = (Window)strtoul(argv[2], NULL, 0);
    if (menu_only) {
        Window top = top_level(window);
        if (top != None && has_class(top))
            return 0;
    }
    Window target = shell_of(window);
    if (target == None) {
        fprintf(stderr, "xeditres: no shell of the program of window %s\n", argv[2]);
        return 3;
    }
    self = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    aEditres = XInternAtom(dpy, "Editres", False);
    aCommand = XInternAtom(dpy, "EditresCommand", False);
    aComm = XInternAtom(dpy, "EditresComm", False);
    aClientVal = XInternAtom(dpy, "EditresClientVal", False);
    aProtocol = XInternAtom(dpy, "EditresProtocol", False);
    if (strcmp(op, "tree") == 0)
        return tree(target);
    int status = sync_with(target);
    if (status == 0 && menu_only)
        puts("menu");
    return status;
}
