// Test driver of the operator-panel window: starts the full manager's main
// window against the management server on localhost the way the main
// program does (printer list, entries, server polling), then takes
// commands from a FIFO while its event loop runs ("ready" once every
// printer's entry is in). It opens panels the way
// the printer row's panel button does, and reports what the boards show.
//
//   xpanel_probe [-FP] [-nocache] FIFO
//
// Commands, one a line, each answered on standard output and ended with
// "ok N" (N counts the commands):
//   open NAME          the panel button's action on a closed window
//                      (toggle_panel_window): the window opens and its
//                      panel is registered ("open none" when no board
//                      could be built)
//   close NAME         printer-window event DestroyPanel (panelDestroyed)
//   destroy NAME       destroys the window's shell, as its close box does
//   event NAME N       the printer-window event numbered N (PrinterWindowEvent)
//                      through the display-mode layer
//   model NAME N       the printer's model class becomes N, then event PanelModelChanged
//   screen NAME I      "screen I: TEXT" (the label of screen I on the
//                      stand-alone board; lines joined by "|")
//   led NAME I         "led I: set=0|1 blink=0|1 colour=#rrggbb" ("set=- blink=B"
//                      without a board)
//   where NAME screen|led|key I   "where: X Y W H" in the window
//   board NAME         "board: LAYOUT W H sensitive=0|1" or "board: none"
//   icon NAME          "icon: fpicon|fperror|none": the window's icon picture
//   lock NAME, unlock NAME   the Lock / Unlock panel requests
//   state NAME         "state: registered=R lock=L timer=armed|idle"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include <X11/Intrinsic.h>
#include <Xm/ToggleBG.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "program/printer_selection.h"
#include "program/server_host.h"
#include "runtime/display.h"
#include "runtime/startup_state.h"
#include "xui/front_end.h"
#include "xui/panel/panel_board.h"
#include "xui/panel/panel_picture.h"
#include "xui/panel/panel_window.h"
#include "xui/printer/printer_rows.h"
#include "xui/printer/window_events.h"
#include "xui/shell/app_state.h"
#include "tests/lib/x_driver.h"

namespace {

int fifo = -1;
std::string pending;
int commands = 0;

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

NodePtr* find_row(const std::string& name)
{
    NodeList* all = allPrinters();
    for (int i = 0; all && i <= all->last; ++i) {
        PrinterNode* p = printer_of(all->items[i]);
        if (p && name == printer_label_bytes(p))
            return all->items[i];
    }
    return nullptr;
}

Widget board_of(NodePtr* row)
{
    PanelNode* panel = get_panel_node(printer_of(row));
    return panel ? static_cast<Widget>(panel->open_on_screen) : nullptr;
}

// Opens the window the way the printer row's panel button does (the
// button's own code, the window being closed).
void open_panel(NodePtr* row)
{
    toggle_panel_window_with(printer_panel_button(printer_of(row)), row, 1);
    Widget board = board_of(row);
    if (board == nullptr) {
        say("open none");
        return;
    }
    say("open " + std::string(XtName(XtParent(board))));
}

std::string label_text(Widget label)
{
    XmString s = nullptr;
    XtVaGetValues(label, XmNlabelString, &s, nullptr);
    if (s == nullptr)
        return "";
    // Line breaks come back as "\n".
    XmString separator = XmStringSeparatorCreate();
    Arg args[4];
    XtSetArg(args[0], XmNpattern, const_cast<char*>("\n"));
    XtSetArg(args[1], XmNpatternType, XmCHARSET_TEXT);
    XtSetArg(args[2], XmNsubstitute, separator);
    XtSetArg(args[3], XmNincludeStatus, XmINSERT);
    XmParseMapping newline = XmParseMappingCreate(args, 4);
    char* text = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                    &newline, 1, XmOUTPUT_ALL));
    XmParseMappingFree(newline);
    XmStringFree(separator);
    XmStringFree(s);
    std::string out = text ? text : "";
    XtFree(text);
    for (char& c : out)
        if (c == '\n')
            c = '|';
    return out;
}

// Keys carry the printer, not their definition: the n-th key button.
Widget nth_key(Widget board, PrinterNode* printer, int n)
{
    WidgetList children = nullptr;
    Cardinal count = 0;
    if (board)
        XtVaGetValues(board, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    int seen = 0;
    for (Cardinal i = 0; i < count; ++i) {
        XtPointer data = nullptr;
        XtVaGetValues(children[i], XmNuserData, &data, nullptr);
        if (data == printer && seen++ == n)
            return children[i];
    }
    return nullptr;
}

std::string colour_of(Widget w, Pixel pixel)
{
    XColor c = {};
    c.pixel = pixel;
    Display* d = XtDisplayOfObject(w);
    XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red >> 8, c.green >> 8, c.blue >> 8);
    return text;
}

void perform(const std::string& line)
{
    std::istringstream in(line);
    std::string verb, name;
    int n = 0;
    in >> verb >> name >> n;
    NodePtr* row = find_row(name);
    PrinterNode* printer = printer_of(row);
    PanelNode* panel = printer ? get_panel_node(printer) : nullptr;
    Widget board = row ? board_of(row) : nullptr;
    if (row == nullptr) {
        say("no printer " + name);
    } else if (verb == "open") {
        open_panel(row);
    } else if (verb == "close") {
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::DestroyPanel);
    } else if (verb == "destroy") {
        if (board)
            XtDestroyWidget(XtParent(board));
    } else if (verb == "event") {
        DispatchPrinterWindowEvent(row, static_cast<PrinterWindowEvent>(n));
    } else if (verb == "model") {
        printer->info->model_class = uint16_t(n);
        DispatchPrinterWindowEvent(row, PrinterWindowEvent::PanelModelChanged);
    } else if (verb == "screen") {
        const ScreenDef* def = board_screen_def(board, n);
        Widget label = def ? findWidgetByUserData(board, def) : nullptr;
        say("screen " + std::to_string(n) + ": " + (label ? label_text(label) : "none"));
    } else if (verb == "led") {
        const LedDef* def = board_led_def(board, n);
        Widget led = def ? findWidgetByUserData(board, def) : nullptr;
        LedState* state = findLedState(row, n);
        if (state == nullptr) {
            say("led " + std::to_string(n) + ": none");
        } else if (led == nullptr) {
            say("led " + std::to_string(n) + ": set=- blink=" + std::to_string(int(state->blink)));
        } else {
            Pixel select = 0;
            XtVaGetValues(led, XmNselectColor, &select, nullptr);
            say("led " + std::to_string(n) + ": set=" +
                std::to_string(int(XmToggleButtonGadgetGetState(led))) +
                " blink=" + std::to_string(int(state->blink)) + " colour=" + colour_of(led, select));
        }
    } else if (verb == "where") {
        // where NAME screen|led|key I
        std::string what;
        int i = 0;
        std::istringstream again(line);
        again >> verb >> name >> what >> i;
        Widget w = nullptr;
        if (what == "screen" && board_screen_def(board, i))
            w = findWidgetByUserData(board, board_screen_def(board, i));
        else if (what == "led" && board_led_def(board, i))
            w = findWidgetByUserData(board, board_led_def(board, i));
        else if (what == "key")
            w = nth_key(board, printer, i);
        if (w == nullptr) {
            say("where: none");
        } else {
            Position x = 0, y = 0, bx = 0, by = 0;
            Dimension width = 0, height = 0;
            XtVaGetValues(w, XmNx, &x, XmNy, &y, XmNwidth, &width, XmNheight, &height, nullptr);
            XtVaGetValues(board, XmNx, &bx, XmNy, &by, nullptr);
            say("where: " + std::to_string(x + bx) + " " + std::to_string(y + by) + " " +
                std::to_string(width) + " " + std::to_string(height));
        }
    } else if (verb == "board") {
        if (board == nullptr) {
            say("board: none");
        } else {
            Dimension w = 0, h = 0;
            Pixmap background = 0;
            XtVaGetValues(board, XmNwidth, &w, XmNheight, &h, XmNbackgroundPixmap, &background,
                          nullptr);
            bool picture = background != 0 && background != XmUNSPECIFIED_PIXMAP;
            say(std::string("board: ") + (picture ? "picture " : "cells ") + std::to_string(w) +
                " " + std::to_string(h) + " sensitive=" + std::to_string(int(XtIsSensitive(board))));
        }
    } else if (verb == "icon") {
        Widget icon = panel ? static_cast<Widget>(panel->window_word) : nullptr;
        Pixmap shown = 0;
        if (icon)
            XtVaGetValues(icon, XmNarmPixmap, &shown, nullptr);
        const char* which = "none";
        if (shown != 0 && board && shown == panel_icon(XtParent(board), 1))
            which = "fperror";
        else if (shown != 0 && board && shown == panel_icon(XtParent(board), 0))
            which = "fpicon";
        say(std::string("icon: ") + which);
    } else if (verb == "lock" || verb == "unlock") {
        auto send = verb == "lock" ? qv_lock_panel : qv_unlock_panel;
        send(&printer->info->address, lockPanelCallback, intptr_t(printer->number));
    } else if (verb == "state") {
        NodePtr* timer = find_named_node(printer->children, "SCREEN_TIMEOUT");
        say("state: registered=" + std::to_string(panel ? int(panel->registered) : -1) +
            " lock=" + std::to_string(panel ? panel->lock_state : -1) +
            " timer=" + (timer && timer->data ? "armed" : "idle"));
    } else {
        say("unknown command " + line);
    }
    say("ok " + std::to_string(++commands));
}

void read_commands(XtPointer, int* fd, XtInputId*)
{
    char buffer[512];
    ssize_t n = read(*fd, buffer, sizeof buffer);
    if (n <= 0)
        return;
    pending.append(buffer, size_t(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (!line.empty())
            perform(line);
    }
}

// "ready" once every printer's entry is in (the rows have their names).
void ready(XtPointer, XtIntervalId*)
{
    if (get_pending_requests() != 0) {
        XtAppAddTimeOut(xui_app_context(), 50, ready, nullptr);
        return;
    }
    say("ready");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: xpanel_probe [-FP] [-nocache] FIFO\n", stderr);
        return 2;
    }
    static char name[] = "corvane", serverFlag[] = "-S", host[] = "localhost";
    char* args[8] = {name, serverFlag, host};
    int count = 3;
    for (int i = 1; i < argc - 1; i++) {
        if (std::strcmp(argv[i], "-nocache") == 0)
            SetNoCache();
        else if (count < 7)
            args[count++] = argv[i];
    }
    args[count] = nullptr;
    fifo = open(argv[argc - 1], O_RDWR | O_NONBLOCK);
    if (fifo < 0) {
        std::perror(argv[argc - 1]);
        return 2;
    }
    if (!start_x_driver(&count, args))
        return 2;
    ConnectToServer(&count, args);
    create_printer_lists();
    if (loadPrinterList() != 0)
        return 2;
    TakePrinterSelection(&count, args);  // every printer on view; "-FP" stays
    SetUpInterface(count, args);
    getPrinterEntries();
    XtAppAddInput(xui_app_context(), fifo, reinterpret_cast<XtPointer>(XtInputReadMask),
                  read_commands, nullptr);
    run_x_driver(ready);
}
