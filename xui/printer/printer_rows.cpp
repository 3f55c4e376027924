// The printer rows of the full manager: the row container, creating and
// updating one printer's row, selection colours, the first build with its
// progress on the status line, and the later updates of changed printers.
#include "xui/printer/printer_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_set>
#include <vector>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/privilege.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#include "xui/front_end.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/status_line.h"
#include "xui/printwin/printer_window.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/icon_window.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/widgets.h"

namespace {

struct Row {
    NodePtr* node;
    uint32_t number;
    Widget row, pictureForm, panelButton, portLabel, textButton;
};

struct ListState {
    int built = 0;
    int building = 0;
    int clockResetPending = 1;
    int watchPending = 1;
    int largeNoticePending = 1;
    int headingPending = 1;
    time_t lastRefresh = 0;
    uint32_t selected = 0;
};

ListState st;
Widget container = nullptr;
std::vector<Row> rows;  // in creation order
// The numbers of the printers that have a row: the insert position of a new
// row counts them for every printer before it.
std::unordered_set<uint32_t> rowNumbers;

// Requests of the selection dialogs.
struct RenameRequest {
    int flag = 0;
    uint32_t number = 0;
} renameReq;
struct RefreshSet {
    int active = 0;
    std::vector<uint32_t> printers;  // numbers still to cross off
} refreshSet;

bool full_manager()
{
    return programIndex() == MODE_CORVANE;
}

Row* find_row(uint32_t number)
{
    for (Row& r : rows)
        if (r.number == number)
            return &r;
    return nullptr;
}

void drop_row(uint32_t number)
{
    rowNumbers.erase(number);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [number](const Row& r) { return r.number == number; }),
               rows.end());
}

// A printer down with an error text shows that text as its status and
// counts as not in error.
bool down_with_error_text(const PrinterNode* printer)
{
    const StatusNode* status = get_status_node(printer);
    const char* text = status_text(status);
    char* down = NLSFormat(msg::STAPrinterDown);
    bool same = text && down && std::strcmp(text, down) == 0;
    NLSFree(down);
    return same && printer->error_text != nullptr;
}

bool in_error(const PrinterNode* printer)
{
    return status_severity(get_status_node(printer)) != 0 && !down_with_error_text(printer);
}

Cardinal row_insert_position(Widget row)
{
    XtPointer data = nullptr;
    XtVaGetValues(row, XmNuserData, &data, nullptr);
    const NodePtr* node = static_cast<const NodePtr*>(data);
    Cardinal children = 0;
    XtVaGetValues(XtParent(row), XmNnumChildren, &children, nullptr);
    NodeList* shown = shownPrinters();
    Cardinal before = 0;
    for (int i = 0; shown && i <= shown->last && shown->items[i] != node; ++i) {
        const PrinterNode* p = printer_of(shown->items[i]);
        if (p && rowNumbers.count(p->number))
            ++before;
    }
    return std::min(before, children);
}

void ensure_container()
{
    if (container)
        return;
    container = XtVaCreateWidget("workArea", xmRowColumnWidgetClass, get_scrolled_window(),
                                 XmNinsertPosition, row_insert_position, XmNmarginHeight, 0,
                                 XmNspacing, 0, XmNshadowThickness, 0, nullptr);
}

void paint(const Row& r, bool selected, bool error)
{
    Pixel fg = get_normal_foreground(), bg = get_normal_background();
    Pixel text = error ? get_error_colour() : (selected ? bg : fg);
    Pixel back = selected ? fg : bg;
    XtVaSetValues(r.row, XmNbackground, back, nullptr);
    if (r.textButton)
        XtVaSetValues(r.textButton, XmNbackground, back, XmNforeground, text, nullptr);
}

void row_button_press(Widget, XtPointer data, XEvent* event, Boolean*)
{
    NodePtr* node = static_cast<NodePtr*>(data);
    select_printer_row(node);
    if (event->type == ButtonPress && event->xbutton.button == Button3)
        post_printer_popup(node, &event->xbutton);
}

void add_press_handler(Widget w, NodePtr* node)
{
    if (w)
        XtAddEventHandler(w, ButtonPressMask, False, row_button_press, node);
}

void text_activated(Widget, XtPointer data, XtPointer call)
{
    auto* cb = static_cast<XmPushButtonCallbackStruct*>(call);
    if (cb && cb->click_count == 2)
        open_printer_graphic(static_cast<NodePtr*>(data));
}

// The type picture for the printer's status level, or 0.
Pixmap type_picture(Widget w, const PrinterNode* p, bool error, int* height, int* width)
{
    uint16_t type = p->info ? p->info->model_class : 0;
    int severity = status_severity(get_status_node(p));
    unsigned char level = !error ? 0 : severity == 1 ? 1 : 2;
    if (severity == 0 || down_with_error_text(p))
        level = 0;
    const char* dir = get_printer_type_dir(type);
    const char* name = get_printer_type_picture(type, level);
    if (!dir || !name)
        return 0;
    return picture_pixmap(w, dir, name, height, width);
}

// The panel button and the port label of a row, in its picture form.
void make_picture_widgets(Row& r, bool error)
{
    PrinterNode* p = printer_of(r.node);
    int h = 0, w = 0;
    Pixmap picture = type_picture(r.pictureForm, p, error, &h, &w);
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_FORM);
    CompoundString blank(" ");
    if (picture != 0 && picture != XmUNSPECIFIED_PIXMAP)
        args.add(XmNlabelType, XmPIXMAP)
            .add(XmNlabelPixmap, picture)
            .add(XmNwidth, w + 8)
            .add(XmNheight, h + 4);
    else
        args.add(XmNlabelString, static_cast<XmString>(blank));
    r.panelButton = XmCreatePushButton(r.pictureForm, const_cast<char*>("workArea"), args.data(),
                                       args.size());
    XtManageChild(r.panelButton);
    XtAddCallback(r.panelButton, XmNactivateCallback, toggle_panel_window, r.node);
    PanelNode* panel = get_panel_node(p);
    if (panel && panel->open_on_screen)
        set_pressed_look(r.panelButton, 1);

    int ph = 0, pw = 0;
    Pixmap port = picture_pixmap(r.pictureForm, get_icon_dir(), port_mode_name(get_port_mode(p)),
                                 &ph, &pw);
    ResourceArgs pargs;
    pargs.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNrightAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_WIDGET)
        .add(XmNleftWidget, r.panelButton);
    if (port != 0)
        pargs.add(XmNlabelType, XmPIXMAP)
            .add(XmNlabelPixmap, port)
            .add(XmNwidth, pw)
            .add(XmNheight, ph);
    else
        pargs.add(XmNlabelString, static_cast<XmString>(blank));
    r.portLabel = XmCreateLabel(r.pictureForm, const_cast<char*>("workArea"), pargs.data(),
                                pargs.size());
    XtManageChild(r.portLabel);
}

// The heading in the title line stands over the row texts: its left offset
// is the picture column's width, measured on the first row.
void align_heading(const Row& r)
{
    Dimension width = 0, border = 0, marginWidth = 0, marginLeft = 0, marginRight = 0,
              highlight = 0, shadow = 0, defaultShadow = 0, portWidth = 0;
    XtVaGetValues(r.panelButton, XmNwidth, &width, XmNborderWidth, &border, XmNmarginWidth,
                  &marginWidth, XmNmarginLeft, &marginLeft, XmNmarginRight, &marginRight,
                  XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow,
                  XmNdefaultButtonShadowThickness, &defaultShadow, nullptr);
    XtVaGetValues(r.portLabel, XmNwidth, &portWidth, nullptr);
    int offset = width + 2 * border + 2 * marginWidth + marginLeft + marginRight + 2 * highlight +
                 portWidth + 7;
    if (IsNoCache()) {
        std::printf("Offset=%d\n", offset);
        std::printf("Form Width=%d\n", int(width));
        std::printf("Border Width=%d\n", int(border));
        std::printf("Margin Width=%d\n", int(marginWidth));
        std::printf("Margin Left=%d\n", int(marginLeft));
        std::printf("Margin Right=%d\n", int(marginRight));
        std::printf("Shadow Thickness=%d\n", int(shadow));
        std::printf("Highlight Thickness=%d\n", int(highlight));
        std::printf("Default Button Shadow Thickness=%d\n", int(defaultShadow));
        std::printf("Printer Offset=%d\n", 5);
        std::printf("Left Offset=%d\n", 2);
        std::printf("Bidi Width=%d\n", int(portWidth));
        std::fflush(stdout);
    }
    if (Widget title = get_title_label())
        XtVaSetValues(title, XmNleftOffset, offset, nullptr);
}

void make_text_button(Row& r, const char* line)
{
    CompoundString text(line);
    ResourceArgs args;
    args.add(XmNlabelString, static_cast<XmString>(text))
        .add(XmNborderWidth, 0)
        .add(XmNmarginHeight, 0)
        .add(XmNmarginWidth, 0)
        .add(XmNshadowThickness, 0)
        .add(XmNhighlightThickness, 0)
        .add(XmNmultiClick, XmMULTICLICK_KEEP)
        .add(XmNalignment, XmALIGNMENT_BEGINNING)
        .add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_WIDGET)
        .add(XmNleftWidget, r.pictureForm)
        .add(XmNleftOffset, 5);
    r.textButton =
        XmCreatePushButton(r.row, const_cast<char*>("workArea"), args.data(), args.size());
    XtManageChild(r.textButton);
    XtAddCallback(r.textButton, XmNactivateCallback, text_activated, r.node);
    XtSetMultiClickTime(XtDisplay(r.textButton), 500);
}

void trace_row(const char* what, const Row& r, const char* line, bool error)
{
    TraceLine("printer row %s %u: %s|%s\n", what, unsigned(r.number), error ? "error" : "normal",
              line);
}

// The printer's line, or null when it has none (no StatusNode).
char* printer_line(PrinterNode* p)
{
    if (!get_status_node(p))
        return nullptr;
    char* line = printerLineText(p);
    if (line && !*line) {
        std::free(line);
        return nullptr;
    }
    return line;
}

Row* create_printer_row(NodePtr* node, bool error)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return nullptr;
    char* line = printer_line(p);
    if (!line)
        return nullptr;
    error = error && !down_with_error_text(p);
    Row r{node, p->number, nullptr, nullptr, nullptr, nullptr, nullptr};
    r.row = XtVaCreateWidget("workArea", xmFormWidgetClass, container, XmNuserData, node,
                             XmNfractionBase, 100, XmNshadowThickness, 0, XmNhorizontalSpacing, 0,
                             XmNverticalSpacing, 2, XmNallowOverlap, False, nullptr);
    r.pictureForm = XtVaCreateManagedWidget(
        "workArea", xmFormWidgetClass, r.row, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 2,
        XmNshadowThickness, 0, nullptr);
    make_picture_widgets(r, error);
    if (st.headingPending) {
        st.headingPending = 0;
        align_heading(r);
    }
    make_text_button(r, line);
    rowNumbers.insert(r.number);
    rows.push_back(r);
    Row& kept = rows.back();
    paint(kept, p->number == current_printer_id(), error);
    for (Widget w : {kept.row, kept.panelButton, kept.textButton, kept.portLabel, kept.pictureForm})
        add_press_handler(w, node);
    if (StatusNode* status = get_status_node(p))
        status->words[0] = kept.row;
    XtManageChild(kept.row);
    trace_row("made", kept, line, error);
    std::free(line);
    return &kept;
}

// The row's pictures for the printer's state: the type picture on the
// panel button and the port picture.
void set_row_pictures(Row& r, bool error)
{
    PrinterNode* p = printer_of(r.node);
    int h = 0, w = 0;
    Pixmap picture = type_picture(r.pictureForm, p, error, &h, &w);
    if (picture != 0 && picture != XmUNSPECIFIED_PIXMAP)
        XtVaSetValues(r.panelButton, XmNlabelType, XmPIXMAP, XmNlabelPixmap, picture, XmNwidth,
                      Dimension(w + 8), XmNheight, Dimension(h + 4), nullptr);
    int ph = 0, pw = 0;
    Pixmap port = picture_pixmap(r.pictureForm, get_icon_dir(), port_mode_name(get_port_mode(p)),
                                 &ph, &pw);
    if (port != 0)
        XtVaSetValues(r.portLabel, XmNlabelType, XmPIXMAP, XmNlabelPixmap, port, XmNwidth,
                      Dimension(pw), XmNheight, Dimension(ph), nullptr);
    PanelNode* panel = get_panel_node(p);
    set_pressed_look(r.panelButton, panel && panel->open_on_screen ? 1 : 0);
}

// Shows the printer's new state in its row (its pictures and its line, in
// the widgets it has); a printer on view without a row (one that came into
// view) gets one.
void update_printer_row(NodePtr* node, bool error)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    Row* r = find_row(p->number);
    if (!r) {
        create_printer_row(node, error);
        return;
    }
    error = error && !down_with_error_text(p);
    set_row_pictures(*r, error);
    char* line = printer_line(p);
    if (line) {
        CompoundString text(line);
        XtVaSetValues(r->textButton, XmNlabelString, static_cast<XmString>(text), nullptr);
        trace_row("updated", *r, line, error);
    }
    std::free(line);
    paint(*r, p->number == current_printer_id(), error);
    drainEvents();
}

void destroy_row(const PrinterNode* p)
{
    Row* r = find_row(p->number);
    if (!r)
        return;
    forget_printer_popup(r->node);
    XtDestroyWidget(r->row);
    if (StatusNode* status = get_status_node(p))
        status->words[0] = nullptr;
    drop_row(p->number);
}

// The windows that show the printer's state: the graphical window (its
// extended status, picture and icon) and the operator-panel window's icon.
void refresh_windows(NodePtr* node, PrinterNode* p, bool error)
{
    // The graphical window: extended-status lists, picture and icon.
    refreshPrinterWindow(node);
    PanelNode* panel = get_panel_node(p);
    if (panel && panel->open_on_screen) {
        Widget shell = static_cast<Widget>(panel->open_on_screen);
        while (shell && !XtIsShell(shell))
            shell = XtParent(shell);
        if (Pixmap icon = picture_pixmap(shell, get_icon_dir(), error ? "fperror" : "fpicon",
                                         nullptr, nullptr))
            set_icon_picture(shell, icon);
    }
}

bool new_row_request(const PrinterNode* p)
{
    return printerAdded() && !HostListGiven && lastReplyPrinter() != 0 &&
           lastReplyPrinter() == p->number;
}

void progress(int i, int n)
{
    if (st.built || !full_manager())
        return;
    if (n < 176)
        update_status_line(i + 1, 0);
    else if (i != 0 && i / 50 == i % 50)
        update_status_line(i, 1);
}

// One printer of the pass; true when the pass stops there.
bool refresh_one(NodePtr* node, int n)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return false;
    StatusNode* status = get_status_node(p);
    bool error = status_severity(status) != 0;
    if (!st.built && st.largeNoticePending && n > 3000) {
        st.largeNoticePending = 0;
        if (full_manager())
            update_status_line(0, 1);
    }
    bool renamed = renameReq.flag && renameReq.number == p->number;
    if (new_row_request(p) || renamed) {
        if (renamed)
            renameReq = RenameRequest{};
        else
            setLastReplyPrinter(0);
        destroy_row(p);
        create_printer_row(node, error);
        if (full_manager())
            update_status_line(0, 3);
        return true;
    }
    if (!((status && status->changed == 1) || ForceRedraw()))
        return false;
    bool rowUpdate = refreshAsked() != 0;
    bool inSet = refreshSet.active != 0;
    if (st.built || rowUpdate || inSet)
        refresh_windows(node, p, error);
    if (inSet) {
        auto& set = refreshSet.printers;
        set.erase(std::remove(set.begin(), set.end(), p->number), set.end());
        if (set.empty())
            refreshSet = RefreshSet{};
        update_printer_row(node, error);
    } else if (rowUpdate) {
        if (refreshedPrinter() == p->number)
            update_printer_row(node, error);
        clearRefreshAsked();
        if (full_manager())
            update_status_line(0, 3);
        return true;
    } else if (st.built) {
        update_printer_row(node, error);
    } else {
        destroy_row(p);
        create_printer_row(node, error);
    }
    return false;
}

}  // namespace

void set_printer_list_heading()
{
    char* name = NLSFormat(msg::GENPrinterName);
    char* port = NLSFormat(msg::QVPort);
    char* description = NLSFormat(msg::QVPrinterDescription);
    char* status = NLSFormat(msg::GENStatus);
    char heading[512];
    std::snprintf(heading, sizeof heading, "%-21.21s    %-4.4s  %-22.22s %s", name, port,
                  description, status);
    NLSFree(name);
    NLSFree(port);
    NLSFree(description);
    NLSFree(status);
    set_title_text(heading);
}

void refresh_printer_list(NodeList* list)
{
    if (!list)
        list = shownPrinters();
    if (!list || get_scrolled_window() == nullptr)
        return;
    int n = list->last + 1;
    if (!st.built) {
        if (st.building)
            return;
        st.building = 1;
    }
    time_t now = std::time(nullptr);
    if (st.clockResetPending) {
        st.clockResetPending = 0;
        st.lastRefresh = now;
    }
    bool requests = (printerAdded() && lastReplyPrinter() != 0) || renameReq.flag ||
                    refreshAsked() || refreshSet.active;
    if (n > 3000 && st.built && !requests && now - st.lastRefresh < 30)
        return;
    ensure_container();
    if (st.watchPending) {
        st.watchPending = 0;
        set_busy_cursor(0, get_main_shell());
    }
    if (!st.built && n >= 700 && full_manager())
        update_status_line(0, 5);
    if (!st.built || (printerAdded() && lastReplyPrinter() != 0) || renameReq.flag) {
        sortPrinters(allPrinters(), false);
        sortPrinters(shownPrinters(), false);
    }
    if (!st.built && full_manager())
        update_status_line(0, 2);
    for (int i = 0; i <= list->last; ++i) {
        if (refresh_one(list->items[i], n))
            break;
        progress(i, n);
    }
    st.lastRefresh = std::time(nullptr);
    if (!st.built) {
        XtManageChild(container);
        if (full_manager())
            update_status_line(0, 3);
        st.built = 1;
        st.building = 0;
        setPrinterListDrawn(1);
    }
}

void close_printer_status(NodePtr* node)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    destroy_row(p);
    if (full_manager())
        update_status_line(0, 3);
    StatusNode* status = get_status_node(p);
    if (status && status->registered)
        stop_status_monitor(p, qvCallback);
}

void select_printer_row(NodePtr* node)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return;
    if (st.selected != 0 && current_printer_id() != 0)
        if (Row* old = find_row(st.selected))
            paint(*old, false, in_error(printer_of(old->node)));
    if (Row* r = find_row(p->number))
        paint(*r, true, in_error(p));
    set_current_printer_id(p->number);
    st.selected = p->number;
    TraceLine("printer selected %u\n", unsigned(p->number));
}

Widget printer_panel_button(const PrinterNode* printer)
{
    Row* r = printer ? find_row(printer->number) : nullptr;
    return r ? r->panelButton : nullptr;
}

void request_row_rename(uint32_t number)
{
    renameReq = RenameRequest{1, number};
}

void request_row_refresh_set(const unsigned* selection)
{
    refreshSet = RefreshSet{};
    for (unsigned i = 1; selection && i <= selection[0]; ++i)
        refreshSet.printers.push_back(selection[i]);
    refreshSet.active = refreshSet.printers.empty() ? 0 : 1;
}

PrinterListState printer_list_state()
{
    return PrinterListState{st.built, int(rows.size()), st.selected, long(st.lastRefresh)};
}
