// Test driver of the printer window's pages: loads the printers from the
// server stand-in as the full manager does, starts the full manager's main
// window, and shows the pages of one printer in a plain shell ("Pages"):
// its options tree on a page "Options", its supplies on a page "Supplies"
// and the cartridge button on the board, with two buttons: "ExtStatus"
// (opens or raises the extended status window) and "CloseExt" (closes it
// as the CloseExtendedStatus event does). The graphical printer window that will hold
// these pages is not part of the driver.
//
//   pages_probe HOST:PORT
//
// Standard output, one line each: "supply picture NAME at X,Y" and
// "supply label TEXT at X,Y" for the supplies page as built; then, whenever
// they change, "ext list [selected N]: ITEM | ITEM ...", "info list ...",
// "model label TEXT", "ext closed"; the list items are read back from the
// list widgets. The lists are refilled whenever the printer's status
// changes, as the printer list's refresh does. A click on an item of the
// error list reports "ext list clicked [selected N]: ..." once the window's
// own handling of the click is done.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <Xm/BulletinB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "model/nodes.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/status.h"
#include "runtime/display.h"
#include "xui/front_end.h"
#include "xui/printwin/extended_status.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/shell/app_state.h"
#include "xui/shell/pictures.h"
#include "tests/lib/x_driver.h"

namespace {

NodePtr* row = nullptr;
Widget suppliesPage = nullptr;
std::string lastDump;

std::string hostPort(const PrinterNode* p)
{
    char port = p->info ? get_port_char(&p->info->address) : 0;
    return std::string(printer_host_bytes(p)) + ":" + (port ? std::string(1, port) : "-");
}

int load(const char* wanted)
{
    load_status_tables();
    create_printer_lists();
    OutsideRef version = nullptr;
    if (qv_register_client("127.0.0.1", 0, &version) != 1 || qv_get_tag_definitions() != 1)
        return -1;
    if (loadPrinterList() != 0)
        return -1;
    NodeList* all = allPrinters();
    for (int i = 0; i <= all->last; ++i)
        append_node_list(shownPrinters(), all->items[i]);
    getPrinterEntries();
    pumpUntil([] { return get_pending_requests() == 0; }, 30);
    for (int i = 0; i <= all->last; ++i)
        if (hostPort(printer_of(all->items[i])) == wanted)
            row = all->items[i];
    // The first status report, so the pages show what the printer reports.
    pumpUntil([] {
        StatusNode* s = get_status_node(printer_of(row));
        return !row || (s && s->pending == 0);
    }, 30);
    return row ? 0 : -1;
}

std::string text_of(XmString s)
{
    char* text = static_cast<char*>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT,
                                                    nullptr, 0, XmOUTPUT_ALL));
    std::string out = text ? text : "";
    XtFree(text);
    return out;
}

std::string list_line(const char* what, Widget list)
{
    XmStringTable items = nullptr;
    int count = 0, selected = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, XmNselectedItemCount, &selected,
                  nullptr);
    std::string line = std::string(what) + " [selected " + std::to_string(selected) + "]:";
    for (int i = 0; i < count; ++i)
        line += (i ? " | " : " ") + text_of(items[i]);
    return line + "\n";
}

// What the extended status window (or the words it left) shows now.
std::string dump_status()
{
    StatusNode* s = get_status_node(printer_of(row));
    if (!s || !s->words[EXT_STATUS_SHELL])
        return "ext closed\n";
    std::string out;
    if (Widget list = static_cast<Widget>(s->words[EXT_STATUS_ERROR_LIST]))
        out += list_line("ext list", list);
    if (Widget list = static_cast<Widget>(s->words[EXT_STATUS_INFO_LIST]))
        out += list_line("info list", list);
    if (Widget label = static_cast<Widget>(s->words[EXT_STATUS_MODEL_LABEL])) {
        XmString text = nullptr;
        XtVaGetValues(label, XmNlabelString, &text, nullptr);
        out += "model label " + text_of(text) + "\n";
        XmStringFree(text);
    }
    return out;
}

// After the window's own selection callback: what a click left selected.
void report_click(Widget list, XtPointer, XtPointer)
{
    std::fputs(("ext list clicked " + list_line("", list).substr(1)).c_str(), stdout);
    std::fflush(stdout);
}

// The error list of the window on view (null: none), watched for clicks
// once.
void watch_clicks(Widget list)
{
    static Widget watched = nullptr;
    if (list != nullptr && list != watched)
        XtAddCallback(list, XmNsingleSelectionCallback, report_click, nullptr);
    watched = list;
}

// Refills the lists when the status changed, as the printer list does,
// and reports what they show when that differs from the last report; the
// printer's first extended status text is reported as it changes
// ("status now: TEXT"), whether a window shows it or not.
void watch(XtPointer, XtIntervalId*)
{
    static std::string lastStatus = "?";
    StatusNode* s = get_status_node(printer_of(row));
    if (s && s->changed) {
        s->changed = 0;
        fillExtendedStatusLists(row);
    }
    watch_clicks(s && s->words[EXT_STATUS_SHELL]
                     ? static_cast<Widget>(s->words[EXT_STATUS_ERROR_LIST]) : nullptr);
    ExtStatusTexts texts = extended_status_texts(printer_of(row));
    std::string status = texts.errors.empty() ? "" : texts.errors[0];
    if (status != lastStatus) {
        std::printf("status now: %s\n", status.c_str());
        lastStatus = status;
    }
    std::string now = dump_status();
    if (now != lastDump) {
        std::fputs(now.c_str(), stdout);
        std::fflush(stdout);
        lastDump = now;
    }
    XtAppAddTimeOut(xui_app_context(), 100, watch, nullptr);
}

// The name of a level picture, found back from the pixmap it shows.
std::string picture_name(Widget widget, Pixmap shown)
{
    const char* dir = picture_size_directory(20);
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i)
        names.push_back("toner_" + std::to_string(i));
    for (const char* family : {"toners_b_", "toners_c_", "toners_m_", "toners_y_", "tonerc_b_",
                               "tonerc_c_", "tonerc_m_", "tonerc_y_"})
        for (int i = 1; i <= 10; ++i)
            names.push_back(family + std::to_string(i));
    for (const std::string& name : names)
        if (picture_pixmap(widget, dir, name.c_str(), nullptr, nullptr) == shown)
            return name;
    return "?";
}

void report_supplies(Widget parent)
{
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(parent, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i) {
        Widget w = children[i];
        Position x = 0, y = 0;
        XtVaGetValues(w, XmNx, &x, XmNy, &y, nullptr);
        if (XtClass(w) == xmFormWidgetClass) {
            report_supplies(w);
        } else if (std::strcmp(XtName(w), "LOGO") == 0) {
            Pixmap shown = 0;
            XtVaGetValues(w, XmNlabelPixmap, &shown, nullptr);
            std::printf("supply picture %s at %d,%d\n", picture_name(w, shown).c_str(), x, y);
        } else if (XtClass(w) == xmLabelWidgetClass) {
            std::printf("supply label %s at %d,%d\n", XtName(w), x, y);
        }
    }
    std::fflush(stdout);
}

void ext_status(Widget w, XtPointer, XtPointer)
{
    createExtStatus(w, row);
}

void close_ext(Widget, XtPointer, XtPointer)
{
    closeExtendedStatusWindow(nullptr, row, nullptr);
}

Widget page(Widget board, const char* name, int x)
{
    Widget form = XtVaCreateManagedWidget(name, xmFormWidgetClass, board, XmNx, x, XmNy, 10,
                                          XmNwidth, 425, XmNheight, 280, XmNshadowThickness, 1,
                                          XmNshadowType, XmSHADOW_ETCHED_IN, nullptr);
    return form;
}

void show_pages(XtPointer, XtIntervalId*)
{
    PrinterNode* p = printer_of(row);
    // Placed where the extended status window (at the origin) leaves it free.
    Widget shell = XtVaCreatePopupShell("Pages", topLevelShellWidgetClass, get_main_shell(),
                                        XmNtitle, "Pages", XmNx, 350, XmNy, 500, nullptr);
    Widget board = XtVaCreateManagedWidget("board", xmBulletinBoardWidgetClass, shell, XmNwidth,
                                           900, XmNheight, 500, XmNresizePolicy, XmRESIZE_NONE,
                                           nullptr);
    buildOptionsTree(page(board, "Options", 10), row);
    suppliesPage = page(board, "Supplies", 450);
    buildSuppliesPage(suppliesPage, row);
    addCartridgeButton(board, p->info->model_class, row);
    Widget open = XtVaCreateManagedWidget("ExtStatus", xmPushButtonWidgetClass, board, XmNx, 10,
                                          XmNy, 320, nullptr);
    XtAddCallback(open, XmNactivateCallback, ext_status, nullptr);
    Widget close = XtVaCreateManagedWidget("CloseExt", xmPushButtonWidgetClass, board, XmNx, 120,
                                           XmNy, 320, nullptr);
    XtAddCallback(close, XmNactivateCallback, close_ext, nullptr);
    XtPopup(shell, XtGrabNone);
    report_supplies(suppliesPage);
    std::puts("pages shown");
    std::fflush(stdout);
    lastDump = "ext closed\n";
    watch(nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: pages_probe HOST:PORT\n", stderr);
        return 2;
    }
    static char name[] = "corvane";
    char* args[] = {name, nullptr};
    int count = 1;
    if (!start_x_driver(&count, args))
        return 2;
    if (load(argv[1]) != 0) {
        std::fprintf(stderr, "no printer %s\n", argv[1]);
        return 3;
    }
    SetUpInterface(count, args);
    run_x_driver(show_pages);
}
