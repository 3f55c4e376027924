// The printer rows of the full manager: the row container, creating and
// updating one printer's row, selection colours, the first build with its
// progress on the status line, and the later updates of changed printers,
// gathered by one redraw timer so that a stream of reports stays cheap.
#include "xui/printer/printer_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <Xm/Form.h>
#include <Xm/LabelG.h>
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
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/privilege.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#include "xui/front_end.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/row_text.h"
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
    // What the widgets show now: a change of state touches only what differs.
    Pixmap typePicture, portPicture;
    int pressed;
    int selected, error;
    std::string label;  // the label the row's place in the list was chosen by
};

// The cell of the type pictures: the largest picture of the printer types,
// so that rows with and without a picture line up under the heading.
struct PictureCell {
    int known = 0;
    int width = 0, height = 0;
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
PictureCell cell;
Widget container = nullptr;
// The rows made during the first build, managed together at its end.
std::vector<Widget> unmanagedRows;
// The pass over changed printers waits for this timer: reports that arrive
// together are drawn together.
XtIntervalId redrawTimer = 0;
constexpr unsigned long kRedrawDelayMs = 250;
// A pass updates at most this many rows; the rest follow after the X events
// that came meanwhile.
constexpr int kRowsPerPass = 200;
constexpr unsigned long kNextPassMs = 10;
int passUnfinished = 0;
// The rows by printer number: the insert position of a new row counts the
// printers before it that have one.
std::unordered_map<uint32_t, Row> rows;
// Set while the first build makes rows in the order of the list: each new
// row goes after the others.
int appendingRows = 0;
// The printers whose label changed since their row was placed: their rows
// move to their new places at the end of the pass.
std::vector<uint32_t> relabelled;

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
    return RunningCommand().full_manager;
}

Row* find_row(uint32_t number)
{
    auto it = rows.find(number);
    return it == rows.end() ? nullptr : &it->second;
}

void drop_row(uint32_t number)
{
    rows.erase(number);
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
    if (appendingRows)
        return children;
    NodeList* shown = shownPrinters();
    Cardinal before = 0;
    for (int i = 0; shown && i <= shown->last && shown->items[i] != node; ++i) {
        const PrinterNode* p = printer_of(shown->items[i]);
        if (p && rows.count(p->number))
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

// A row's background and its text's colour: a selected row swaps the normal
// colours; the text of a printer in error has the error colour.
struct RowColours {
    Pixel back, text;
};

RowColours row_colours(bool selected, bool error)
{
    Pixel fg = get_normal_foreground(), bg = get_normal_background();
    return RowColours{selected ? fg : bg, error ? get_error_colour() : (selected ? bg : fg)};
}

void paint(Row& r, bool selected, bool error)
{
    if (r.selected == int(selected) && r.error == int(error))
        return;
    r.selected = selected;
    r.error = error;
    RowColours colours = row_colours(selected, error);
    XtVaSetValues(r.row, XmNbackground, colours.back, nullptr);
    if (r.textButton)
        XtVaSetValues(r.textButton, XmNbackground, colours.back, XmNforeground, colours.text,
                      nullptr);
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
    Pixmap picture = picture_pixmap(w, dir, name, height, width);
    return picture == XmUNSPECIFIED_PIXMAP ? 0 : picture;
}

// The size of the type-picture cell, measured once over the pictures of
// every printer type.
const PictureCell& picture_cell(Widget w)
{
    if (cell.known)
        return cell;
    cell.known = 1;
    PrinterTypeTable* types = get_printer_types();
    for (int i = 0; types && i < types->count; ++i) {
        uint16_t type = types->rows[i].id;
        for (unsigned char level = 0; level < 3; ++level) {
            const char* dir = get_printer_type_dir(type);
            const char* name = get_printer_type_picture(type, level);
            int h = 0, wd = 0;
            if (dir && name && picture_pixmap(w, dir, name, &h, &wd) != 0) {
                cell.width = std::max(cell.width, wd);
                cell.height = std::max(cell.height, h);
            }
        }
    }
    return cell;
}

Pixmap port_picture(Widget w, const PrinterNode* p, int* height, int* width)
{
    return picture_pixmap(w, get_icon_dir(), port_mode_name(get_port_mode(p)), height, width);
}

bool panel_open(const PrinterNode* p)
{
    PanelNode* panel = get_panel_node(p);
    return panel && panel->open_on_screen;
}

// The panel button and the port label of a row, in its picture form: the
// button has the size of the picture cell whether the printer's type has a
// picture or not, and neither widget asks for another size when its
// picture changes.
void make_picture_widgets(Row& r, bool error)
{
    PrinterNode* p = printer_of(r.node);
    int h = 0, w = 0;
    r.typePicture = type_picture(r.pictureForm, p, error, &h, &w);
    const PictureCell& c = picture_cell(r.pictureForm);
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNrecomputeSize, False);
    CompoundString blank(" ");
    if (r.typePicture != 0)
        args.add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, r.typePicture);
    else
        args.add(XmNlabelString, static_cast<XmString>(blank));
    int cellWidth = std::max(c.width, r.typePicture ? w : 0);
    int cellHeight = std::max(c.height, r.typePicture ? h : 0);
    if (cellWidth > 0 && cellHeight > 0)
        args.add(XmNwidth, cellWidth + 8).add(XmNheight, cellHeight + 4);
    r.panelButton = XmCreatePushButton(r.pictureForm, const_cast<char*>("workArea"), args.data(),
                                       args.size());
    XtAddCallback(r.panelButton, XmNactivateCallback, toggle_panel_window, r.node);
    show_panel_button(r.panelButton, p);
    r.pressed = panel_open(p) ? 1 : 0;
    if (r.pressed)
        set_pressed_look(r.panelButton, 1);

    int ph = 0, pw = 0;
    r.portPicture = port_picture(r.pictureForm, p, &ph, &pw);
    ResourceArgs pargs;
    pargs.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNbottomAttachment, XmATTACH_FORM)
        .add(XmNrightAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_WIDGET)
        .add(XmNleftWidget, r.panelButton)
        .add(XmNrecomputeSize, False);
    if (r.portPicture != 0)
        pargs.add(XmNlabelType, XmPIXMAP)
            .add(XmNlabelPixmap, r.portPicture)
            .add(XmNwidth, pw)
            .add(XmNheight, ph);
    else
        pargs.add(XmNlabelString, static_cast<XmString>(blank));
    // A gadget: it needs no window of its own, and a press on it reaches
    // the picture form's handler.
    r.portLabel = XmCreateLabelGadget(r.pictureForm, const_cast<char*>("workArea"), pargs.data(),
                                      pargs.size());
    Widget both[] = {r.panelButton, r.portLabel};
    XtManageChildren(both, 2);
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

// The text button keeps the width it was made with and grows only when a
// longer line needs it: a new status text then asks nothing of the rows
// around it, and the line stays centred in the row's height.
void make_text_button(Row& r, const char* line, const RowColours& colours)
{
    CompoundString text(line);
    ResourceArgs args;
    args.add(XmNlabelString, static_cast<XmString>(text))
        .add(XmNbackground, colours.back)
        .add(XmNforeground, colours.text)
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
    XtVaSetValues(r.textButton, XmNrecomputeSize, False, nullptr);
    XtAddCallback(r.textButton, XmNactivateCallback, text_activated, r.node);
    XtSetMultiClickTime(XtDisplay(r.textButton), 500);
}

// A new line in the row's text button (see make_text_button).
void set_row_text(Row& r, const char* line)
{
    CompoundString text(line);
    XmRenderTable fonts = nullptr;
    Dimension width = 0, marginLeft = 0, marginRight = 0;
    XtVaGetValues(r.textButton, XmNrenderTable, &fonts, XmNwidth, &width, XmNmarginLeft,
                  &marginLeft, XmNmarginRight, &marginRight, nullptr);
    Dimension needed = XmStringWidth(fonts, text) + marginLeft + marginRight;
    if (needed > width)
        XtVaSetValues(r.textButton, XmNlabelString, static_cast<XmString>(text), XmNwidth,
                      needed, nullptr);
    else
        XtVaSetValues(r.textButton, XmNlabelString, static_cast<XmString>(text), nullptr);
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
    char* line = printer_row_line(p);
    if (line && !*line) {
        std::free(line);
        return nullptr;
    }
    return line;
}

// Makes the printer's row: every widget is made before any is managed, so
// that the row is laid out once, with its children at their sizes. Before
// the first build is done the row waits to be managed with all the others.
Row* create_printer_row(NodePtr* node, bool error)
{
    PrinterNode* p = printer_of(node);
    if (!p)
        return nullptr;
    char* line = printer_line(p);
    if (!line)
        return nullptr;
    error = error && !down_with_error_text(p);
    bool selected = p->number == current_printer_id();
    RowColours colours = row_colours(selected, error);
    const char* label = get_printer_label(p);
    Row r{};
    r.node = node;
    r.number = p->number;
    r.selected = selected;
    r.error = error;
    r.label = label ? label : "";
    r.row = XtVaCreateWidget("workArea", xmFormWidgetClass, container, XmNuserData, node,
                             XmNfractionBase, 100, XmNshadowThickness, 0, XmNhorizontalSpacing, 0,
                             XmNverticalSpacing, 2, XmNallowOverlap, False, XmNbackground,
                             colours.back, nullptr);
    r.pictureForm = XtVaCreateWidget(
        "workArea", xmFormWidgetClass, r.row, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 2,
        XmNshadowThickness, 0, nullptr);
    make_picture_widgets(r, error);
    if (st.headingPending) {
        st.headingPending = 0;
        align_heading(r);
    }
    make_text_button(r, line, colours);
    Widget parts[] = {r.pictureForm, r.textButton};
    XtManageChildren(parts, 2);
    Row& kept = rows[r.number] = r;
    for (Widget w : {kept.row, kept.panelButton, kept.textButton, kept.pictureForm})
        add_press_handler(w, node);
    if (StatusNode* status = get_status_node(p))
        status->words[0] = kept.row;
    if (st.built) {
        // Realized first, the row's forms lay their children out before the
        // list places the row; managed unrealized into the standing list,
        // the picture form would keep the size it had before its children.
        XtRealizeWidget(kept.row);
        XtManageChild(kept.row);
    } else {
        unmanagedRows.push_back(kept.row);
    }
    trace_row("made", kept, line, error);
    std::free(line);
    return &kept;
}

// The row's pictures for the printer's state: the type picture on the
// panel button and the port picture, each set only when it changed.
void set_row_pictures(Row& r, bool error)
{
    PrinterNode* p = printer_of(r.node);
    int h = 0, w = 0;
    Pixmap picture = type_picture(r.pictureForm, p, error, &h, &w);
    if (picture != r.typePicture) {
        r.typePicture = picture;
        if (picture != 0) {
            XtVaSetValues(r.panelButton, XmNlabelType, XmPIXMAP, XmNlabelPixmap, picture, nullptr);
        } else {
            CompoundString blank(" ");
            XtVaSetValues(r.panelButton, XmNlabelType, XmSTRING, XmNlabelString,
                          static_cast<XmString>(blank), nullptr);
        }
    }
    int ph = 0, pw = 0;
    Pixmap port = port_picture(r.pictureForm, p, &ph, &pw);
    if (port != r.portPicture && port != 0) {
        r.portPicture = port;
        XtVaSetValues(r.portLabel, XmNlabelType, XmPIXMAP, XmNlabelPixmap, port, nullptr);
    }
    show_panel_button(r.panelButton, p);
    int pressed = panel_open(p) ? 1 : 0;
    if (pressed != r.pressed) {
        r.pressed = pressed;
        set_pressed_look(r.panelButton, pressed);
    }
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
        set_row_text(*r, line);
        trace_row("updated", *r, line, error);
    }
    std::free(line);
    paint(*r, p->number == current_printer_id(), error);
    const char* label = get_printer_label(p);
    if (r->label != (label ? label : "")) {
        r->label = label ? label : "";
        relabelled.push_back(r->number);
    }
}

// The rows of renamed printers move to their places in the sorted list:
// first after all the others, then, in the order of the list, each to the
// place the rows before it give (those stand in order by then).
void move_relabelled_rows()
{
    if (relabelled.empty())
        return;
    sortPrinters(allPrinters(), false);
    sortPrinters(shownPrinters(), false);
    std::unordered_set<uint32_t> waiting;
    for (uint32_t number : relabelled)
        if (Row* r = find_row(number)) {
            XtVaSetValues(r->row, XmNpositionIndex, XmLAST_POSITION, nullptr);
            waiting.insert(number);
        }
    relabelled.clear();
    NodeList* shown = shownPrinters();
    short placed = 0;
    for (int i = 0; shown && i <= shown->last && !waiting.empty(); ++i) {
        const PrinterNode* p = printer_of(shown->items[i]);
        Row* r = p ? find_row(p->number) : nullptr;
        if (!r)
            continue;
        if (waiting.erase(p->number))
            XtVaSetValues(r->row, XmNpositionIndex, placed, nullptr);
        ++placed;
    }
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

// The printer added by the user whose row is due, or 0. While the added
// flag is set every reply names its printer; a printer that has its row
// already is only reporting.
uint32_t new_row_due()
{
    uint32_t number = lastReplyPrinter();
    if (!printerAdded() || HostListGiven || number == 0)
        return 0;
    if (find_row(number)) {
        setLastReplyPrinter(0);
        return 0;
    }
    return number;
}

bool requests_pending()
{
    return new_row_due() != 0 || renameReq.flag || refreshAsked() || refreshSet.active;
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

// One printer of the pass; true when the pass stops there. updated counts
// the rows updated in place.
bool refresh_one(NodePtr* node, int n, int* updated)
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
    uint32_t due = new_row_due();
    if (renamed || (due != 0 && due == p->number)) {
        if (renamed)
            renameReq = RenameRequest{};
        else
            setLastReplyPrinter(0);
        // A renamed printer keeps its row, which moves when its label changes.
        update_printer_row(node, error);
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
        ++*updated;
    } else if (rowUpdate) {
        if (refreshedPrinter() == p->number)
            update_printer_row(node, error);
        clearRefreshAsked();
        if (full_manager())
            update_status_line(0, 3);
        return true;
    } else if (st.built) {
        update_printer_row(node, error);
        ++*updated;
    } else {
        destroy_row(p);
        appendingRows = 1;
        create_printer_row(node, error);
        appendingRows = 0;
    }
    return false;
}

void schedule_pass(unsigned long milliseconds);

// One pass over the printers on view: the first build, a request that names
// one printer, or the updates of the printers whose status changed (at most
// kRowsPerPass rows; a pass cut short goes on from a short timer).
void refresh_pass(NodeList* list)
{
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
    bool requests = requests_pending();
    if (n > 3000 && st.built && !requests && !passUnfinished && now - st.lastRefresh < 30)
        return;
    passUnfinished = 0;
    ensure_container();
    if (st.watchPending) {
        st.watchPending = 0;
        set_busy_cursor(0, get_main_shell());
    }
    if (!st.built && n >= 700 && full_manager())
        update_status_line(0, 5);
    if (!st.built || new_row_due() != 0 || renameReq.flag) {
        sortPrinters(allPrinters(), false);
        sortPrinters(shownPrinters(), false);
    }
    if (!st.built && full_manager())
        update_status_line(0, 2);
    int updated = 0;
    bool stopped = false;
    for (int i = 0; i <= list->last; ++i) {
        stopped = refresh_one(list->items[i], n, &updated);
        if (stopped)
            break;
        progress(i, n);
        if (st.built && !ForceRedraw() && updated >= kRowsPerPass && i < list->last) {
            passUnfinished = 1;
            schedule_pass(kNextPassMs);
            break;
        }
    }
    // A reply of a printer that is not on view makes no row.
    if (!stopped && !passUnfinished && new_row_due() != 0)
        setLastReplyPrinter(0);
    move_relabelled_rows();
    st.lastRefresh = std::time(nullptr);
    if (!st.built) {
        // The rows go on the screen together: one layout of the list.
        if (!unmanagedRows.empty())
            XtManageChildren(unmanagedRows.data(), Cardinal(unmanagedRows.size()));
        unmanagedRows.clear();
        XtManageChild(container);
        if (full_manager())
            update_status_line(0, 3);
        st.built = 1;
        st.building = 0;
        setPrinterListDrawn(1);
    }
}

void pass_due(XtPointer, XtIntervalId*)
{
    redrawTimer = 0;
    if (NodeList* list = shownPrinters())
        refresh_pass(list);
}

void schedule_pass(unsigned long milliseconds)
{
    if (redrawTimer == 0)
        redrawTimer = add_timeout(milliseconds, pass_due, nullptr);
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
    // Once the list stands, changed printers wait for the redraw timer;
    // what a request names, and a forced redraw, are drawn at once.
    if (st.built && !requests_pending() && !ForceRedraw()) {
        schedule_pass(kRedrawDelayMs);
        return;
    }
    refresh_pass(list);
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
