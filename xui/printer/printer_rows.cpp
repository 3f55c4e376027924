// The printer rows on the screen: a pool of rows as tall as the view (type
// picture on the operator-panel button, port picture, the printer's line),
// each bound to the printer at its place in the list by the scroll position;
// the scroll bar over the whole list and the keys that page through it; the
// heading aligned over the row texts; selection colours and the rows'
// buttons, presses and popup menus.
#include "xui/printer/row_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/VirtKeys.h>
#include <Xm/Xm.h>
#include <Xm/XmP.h>

#include "model/gengui.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/startup_state.h"
#include "runtime/trace_file.h"
#include "xui/printer/printer_rows.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/row_text.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/widgets.h"

namespace {

// One row on the screen and the printer's row it shows. What the widgets
// show now is kept, so that a change touches only what differs.
struct Row {
    int slot = 0;                      // its place from the top of the view
    const RowRecord* shown = nullptr;  // null: the row is not in use
    NodePtr* node = nullptr;           // the printer its buttons act on
    Widget row = nullptr, pictureForm = nullptr, panelButton = nullptr, portLabel = nullptr,
           textButton = nullptr;
    Pixmap typePicture = 0, portPicture = 0;
    int selected = -1, error = -1;
    PrinterLineParts parts;
};

// The cell of the type pictures: the largest picture of the printer types,
// so that rows with and without a picture line up under the heading.
struct PictureCell {
    int known = 0;
    int width = 0, height = 0;
};

PictureCell cell;
Widget container = nullptr;  // the row-column of the rows, the scrolled window's work area
Widget clip = nullptr;       // the scrolled window's clip window: the view
Widget bar = nullptr;        // the scroll bar over the whole list
bool listShown = false;
bool headingPending = true;
// The rows on the screen, from the top of the view.
std::vector<std::unique_ptr<Row>> pool;
// The printers' rows in the order of the list, and the first in sight. A
// row that goes leaves a hole, closed at the next layout: many going
// together cost one pass over the list.
std::vector<RowRecord*> order;
bool holes = false;
int top = 0;
int rowHeight = 0;
bool layingOut = false;
XtIntervalId layoutTimer = 0;
// The scroll bar's values as last set.
struct BarValues {
    int maximum = -1, slider = -1, value = -1;
} barSet;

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

void list_key(Widget, XtPointer, XEvent* event, Boolean*);

void row_button_press(Widget, XtPointer data, XEvent* event, Boolean*)
{
    Row* r = static_cast<Row*>(data);
    if (!r->node)
        return;
    NodePtr* node = r->node;
    select_printer_row(node);
    if (event->type == ButtonPress && event->xbutton.button == Button3)
        post_printer_popup(r->row, node, &event->xbutton);
}

void add_press_handler(Widget w, Row* r)
{
    if (w)
        XtAddEventHandler(w, ButtonPressMask, False, row_button_press, r);
}

void text_activated(Widget, XtPointer data, XtPointer call)
{
    auto* cb = static_cast<XmPushButtonCallbackStruct*>(call);
    Row* r = static_cast<Row*>(data);
    if (cb && cb->click_count == 2 && r->node)
        open_printer_graphic(r->node);
}

void panel_activated(Widget w, XtPointer data, XtPointer call)
{
    Row* r = static_cast<Row*>(data);
    if (r->node)
        toggle_panel_window(w, r->node, call);
}

// The type picture for the printer's status level, or 0.
Pixmap type_picture(Widget w, const PrinterNode* p, bool error, int* height, int* width)
{
    uint16_t type = p->info ? p->info->model_class : 0;
    int severity = shown_status_severity(get_status_node(p));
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
void make_picture_widgets(Row& r, const RowRecord& record)
{
    PrinterNode* p = printer_of(record.node);
    int h = 0, w = 0;
    r.typePicture = type_picture(r.pictureForm, p, record.error, &h, &w);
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
    XtAddCallback(r.panelButton, XmNactivateCallback, panel_activated, &r);
    show_panel_button(r.panelButton, p);
    if (panel_open(p))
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

// The text button is as wide as the line it shows (set_row_text), never
// recomputed by the label itself: a new line then changes only the
// button's width, and the line stays centred in the row's height.
void make_text_button(Row& r, const PrinterLineParts& parts, const RowColours& colours)
{
    ResourceArgs args;
    args.add(XmNbackground, colours.back)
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
    XmString text = row_line_string(r.textButton, parts);
    XtVaSetValues(r.textButton, XmNlabelString, text, nullptr);
    XmStringFree(text);
    XtVaSetValues(r.textButton, XmNrecomputeSize, False, nullptr);
    XtAddCallback(r.textButton, XmNactivateCallback, text_activated, &r);
    XtSetMultiClickTime(XtDisplay(r.textButton), 500);
}

// A new line in the row's text button, which takes the line's width: a
// row bound to another printer, or a line grown shorter, leaves no width of
// an earlier line behind (see make_text_button).
void set_row_text(Row& r, const PrinterLineParts& parts)
{
    XmString text = row_line_string(r.textButton, parts);
    XmRenderTable fonts = nullptr;
    Dimension width = 0, marginLeft = 0, marginRight = 0;
    XtVaGetValues(r.textButton, XmNrenderTable, &fonts, XmNwidth, &width, XmNmarginLeft,
                  &marginLeft, XmNmarginRight, &marginRight, nullptr);
    Dimension needed = XmStringWidth(fonts, text) + marginLeft + marginRight;
    if (needed != width)
        XtVaSetValues(r.textButton, XmNlabelString, text, XmNwidth, needed, nullptr);
    else
        XtVaSetValues(r.textButton, XmNlabelString, text, nullptr);
    XmStringFree(text);
}

// The type picture on the panel button, the port picture, the pressed look
// while the printer's panel window is open: each set when it differs.
void draw_pictures(Row& r, const RowRecord& record)
{
    if (record.typePicture != r.typePicture) {
        r.typePicture = record.typePicture;
        if (record.typePicture != 0) {
            XtVaSetValues(r.panelButton, XmNlabelType, XmPIXMAP, XmNlabelPixmap,
                          record.typePicture, nullptr);
        } else {
            CompoundString blank(" ");
            XtVaSetValues(r.panelButton, XmNlabelType, XmSTRING, XmNlabelString,
                          static_cast<XmString>(blank), nullptr);
        }
    }
    if (record.portPicture != r.portPicture && record.portPicture != 0) {
        r.portPicture = record.portPicture;
        XtVaSetValues(r.portLabel, XmNlabelType, XmPIXMAP, XmNlabelPixmap, record.portPicture,
                      nullptr);
    }
    const PrinterNode* p = printer_of(record.node);
    show_panel_button(r.panelButton, p);
    // Set every time: the panel button's own callback changes the look too.
    set_pressed_look(r.panelButton, panel_open(p) ? 1 : 0);
}

// Shows the record in the row: pictures, line and colours.
void draw(Row& r, const RowRecord& record)
{
    draw_pictures(r, record);
    if (!same_row_parts(record.parts, r.parts)) {
        r.parts = record.parts;
        set_row_text(r, record.parts);
    }
    paint(r, record.number == current_printer_id(), record.error);
}

// Binds the row to a printer's row (null: the row is not in use and leaves
// the screen).
void bind(Row& r, const RowRecord* record)
{
    if (record == nullptr) {
        r.shown = nullptr;
        r.node = nullptr;
        if (XtIsManaged(r.row))
            XtUnmanageChild(r.row);
        return;
    }
    if (r.shown != record) {
        r.shown = record;
        r.node = record->node;
        // What the row showed belongs to another printer: every part is set.
        r.typePicture = ~Pixmap(0);
        r.portPicture = ~Pixmap(0);
        r.selected = r.error = -1;
        XtVaSetValues(r.row, XmNuserData, record->node, nullptr);
        TraceLine("printer row shown %u at %d\n", unsigned(record->number), r.slot);
    }
    draw(r, *record);
    if (!XtIsManaged(r.row))
        XtManageChild(r.row);
}

// Makes a row of the pool showing the record: every widget is made before
// any is managed, so that the row is laid out once, with its children at
// their sizes.
Row* make_row(const RowRecord& record, int slot)
{
    auto made = std::make_unique<Row>();
    Row& r = *made;
    r.slot = slot;
    r.shown = &record;
    r.node = record.node;
    r.parts = record.parts;
    bool selected = record.number == current_printer_id();
    r.selected = selected;
    r.error = record.error;
    RowColours colours = row_colours(selected, record.error);
    r.row = XtVaCreateWidget("workArea", xmFormWidgetClass, container, XmNuserData, record.node,
                             XmNfractionBase, 100, XmNshadowThickness, 0, XmNhorizontalSpacing, 0,
                             XmNverticalSpacing, 2, XmNallowOverlap, False, XmNbackground,
                             colours.back, nullptr);
    r.pictureForm = XtVaCreateWidget(
        "workArea", xmFormWidgetClass, r.row, XmNtopAttachment, XmATTACH_FORM,
        XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 2,
        XmNshadowThickness, 0, nullptr);
    make_picture_widgets(r, record);
    if (headingPending) {
        headingPending = false;
        align_heading(r);
    }
    make_text_button(r, record.parts, colours);
    Widget parts[] = {r.pictureForm, r.textButton};
    XtManageChildren(parts, 2);
    for (Widget w : {r.row, r.panelButton, r.textButton, r.pictureForm})
        add_press_handler(w, &r);
    for (Widget w : {r.panelButton, r.textButton})
        XtAddEventHandler(w, KeyPressMask, False, list_key, nullptr);
    // Realized first, the row's forms lay their children out before the
    // list places the row; managed unrealized into the standing list, the
    // picture form would keep the size it had before its children.
    XtRealizeWidget(r.row);
    XtManageChild(r.row);
    draw(r, record);
    TraceLine("printer row shown %u at %d\n", unsigned(record.number), slot);
    pool.push_back(std::move(made));
    return pool.back().get();
}

void drop_last_row()
{
    forget_printer_popup(pool.back()->row);
    XtDestroyWidget(pool.back()->row);
    pool.pop_back();
}

int view_height()
{
    Dimension height = 0;
    if (clip)
        XtVaGetValues(clip, XmNheight, &height, nullptr);
    return height;
}

// The rows wholly in sight.
int rows_in_view()
{
    return rowHeight > 0 ? std::max(1, view_height() / rowHeight) : 1;
}

void set_scroll_bar(int rows, int inView)
{
    Widget scrolled = get_scrolled_window();
    if (rows <= inView) {
        if (XtIsManaged(bar)) {
            XtVaSetValues(scrolled, XmNrightAttachment, XmATTACH_FORM, nullptr);
            XtUnmanageChild(bar);
        }
        return;
    }
    if (barSet.maximum != rows || barSet.slider != inView || barSet.value != top) {
        barSet = BarValues{rows, inView, top};
        XtVaSetValues(bar, XmNminimum, 0, XmNmaximum, rows, XmNsliderSize, inView, XmNvalue, top,
                      XmNincrement, 1, XmNpageIncrement, std::max(1, inView - 1), nullptr);
    }
    if (!XtIsManaged(bar)) {
        XtManageChild(bar);
        XtVaSetValues(scrolled, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, bar,
                      nullptr);
    }
}

// "printer rows in sight FIRST to LAST of N" (from 1; the last wholly in
// sight) when it changed.
void trace_in_sight(int rows, int last)
{
    static int traced[3] = {-1, -1, -1};
    int first = rows > 0 ? top + 1 : 0;
    if (traced[0] == first && traced[1] == last && traced[2] == rows)
        return;
    traced[0] = first;
    traced[1] = last;
    traced[2] = rows;
    TraceLine("printer rows in sight %d to %d of %d\n", first, last, rows);
}

// The holes of rows gone closed; each record's index its place again.
void close_holes()
{
    if (!holes)
        return;
    holes = false;
    order.erase(std::remove(order.begin(), order.end(), nullptr), order.end());
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->index = int(i);
}

// Fits the pool to the view and binds each row to the printer at its place
// from the scroll position; the container is as tall as the view.
void layout()
{
    if (!listShown || layingOut)
        return;
    layingOut = true;
    close_holes();
    int n = int(order.size());
    if (rowHeight == 0 && n > 0) {
        top = std::clamp(top, 0, n - 1);
        if (pool.empty())
            make_row(*order[top], 0);
        Dimension height = 0;
        XtVaGetValues(pool[0]->row, XmNheight, &height, nullptr);
        rowHeight = std::max<int>(1, height);
    }
    int viewHeight = view_height();
    int inView = rows_in_view();
    int wanted = rowHeight > 0 ? std::min(n, (viewHeight + rowHeight - 1) / rowHeight) : 0;
    top = std::clamp(top, 0, std::max(0, n - inView));
    while (int(pool.size()) > wanted)
        drop_last_row();
    for (int i = 0; i < wanted; ++i) {
        const RowRecord* record = top + i < n ? order[top + i] : nullptr;
        if (i < int(pool.size()))
            bind(*pool[i], record);
        else if (record)
            make_row(*record, i);
    }
    Dimension height = 0;
    XtVaGetValues(container, XmNheight, &height, nullptr);
    if (viewHeight > 0 && height != viewHeight)
        XtVaSetValues(container, XmNheight, Dimension(viewHeight), nullptr);
    set_scroll_bar(n, inView);
    trace_in_sight(n, std::min(n, top + inView));
    layingOut = false;
}

void layout_due(XtPointer, XtIntervalId*)
{
    layoutTimer = 0;
    layout();
}

// A layout after the events in hand (several removals make one).
void schedule_layout()
{
    if (listShown && layoutTimer == 0)
        layoutTimer = add_timeout(0, layout_due, nullptr);
}

void scroll_to(int first)
{
    if (first == top)
        return;
    top = first;
    layout();
}

void bar_moved(Widget, XtPointer, XtPointer call)
{
    auto* cb = static_cast<XmScrollBarCallbackStruct*>(call);
    barSet.value = cb->value;
    scroll_to(cb->value);
}

void view_configured(Widget, XtPointer, XEvent* event, Boolean*)
{
    if (event->type == ConfigureNotify)
        layout();
}

// Whether the key pressed is the virtual key with the modifiers added (the
// user's Motif key bindings: the end of the line is End, for instance).
bool bound_to(const XKeyEvent* press, KeySym virtualKey, Modifiers added)
{
    XmKeyBinding keys = nullptr;
    int count = XmeVirtualToActualKeysyms(press->display, virtualKey, &keys);
    KeySym pressed = XLookupKeysym(const_cast<XKeyEvent*>(press), 0);
    Modifiers held = press->state & (ShiftMask | ControlMask | Mod1Mask);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = keys[i].keysym == pressed && (keys[i].modifiers | added) == held;
    XtFree(reinterpret_cast<char*>(keys));
    return found;
}

// The keys that page through the list, as the scrolled window pages
// through a work area: a page keeps one row of the last in sight; the
// beginning and the end of the data (or Ctrl with the beginning and the
// end of the line) go to the first and the last rows.
enum class ListMove { PageUp, PageDown, First, Last };
struct ListKey {
    KeySym key;
    Modifiers added;
    ListMove move;
};
const ListKey kListKeys[] = {
    {osfXK_PageUp, 0, ListMove::PageUp},          {osfXK_PageDown, 0, ListMove::PageDown},
    {osfXK_BeginData, 0, ListMove::First},        {osfXK_EndData, 0, ListMove::Last},
    {osfXK_BeginLine, ControlMask, ListMove::First}, {osfXK_EndLine, ControlMask, ListMove::Last},
};

// The scrolled window takes some of the keys for its clip window and leaves
// the others to the focused button: both pass them here.
void list_key(Widget, XtPointer, XEvent* event, Boolean*)
{
    if (event->type != KeyPress)
        return;
    for (const ListKey& k : kListKeys) {
        if (!bound_to(&event->xkey, k.key, k.added))
            continue;
        int page = std::max(1, rows_in_view() - 1);
        switch (k.move) {
        case ListMove::PageUp: scroll_to(std::max(0, top - page)); break;
        case ListMove::PageDown: scroll_to(top + page); break;
        case ListMove::First: scroll_to(0); break;
        case ListMove::Last: scroll_to(int(order.size())); break;
        }
        return;
    }
}

void make_scroll_bar()
{

    Widget scrolled = get_scrolled_window();
    // Beside the scrolled window, attached above and below as it is.
    unsigned char topAttachment = 0, bottomAttachment = 0;
    Widget above = nullptr, below = nullptr;
    XtVaGetValues(scrolled, XmNtopAttachment, &topAttachment, XmNtopWidget, &above,
                  XmNbottomAttachment, &bottomAttachment, XmNbottomWidget, &below, nullptr);
    bar = XtVaCreateWidget("rowScrollBar", xmScrollBarWidgetClass, XtParent(scrolled),
                           XmNorientation, XmVERTICAL, XmNtopAttachment, topAttachment,
                           XmNtopWidget, above, XmNbottomAttachment, bottomAttachment,
                           XmNbottomWidget, below, XmNrightAttachment, XmATTACH_FORM, nullptr);
    for (const char* name : {XmNvalueChangedCallback, XmNdragCallback})
        XtAddCallback(bar, name, bar_moved, nullptr);
    XtAddEventHandler(clip, KeyPressMask, False, list_key, nullptr);
    XtAddEventHandler(clip, StructureNotifyMask, False, view_configured, nullptr);
}

Row* row_showing(const RowRecord& record)
{
    for (auto& r : pool)
        if (r->shown == &record)
            return r.get();
    return nullptr;
}

}  // namespace

bool down_with_error_text(const PrinterNode* printer)
{
    const StatusNode* status = get_status_node(printer);
    const char* text = status_text(status).bytes();
    char* down = NLSFormat(msg::STAPrinterDown);
    bool same = text && down && std::strcmp(text, down) == 0;
    NLSFree(down);
    return same && printer->error_text.bytes() != nullptr;
}

bool printer_line(PrinterNode* p, PrinterLineParts* parts, std::string* line)
{
    if (!get_status_node(p))
        return false;
    *parts = printerLineParts(p);
    *line = screen_row_line(*parts);
    return !line->empty();
}

Widget rows_container()
{
    if (container)
        return container;
    // One column as tall as the view: the rows below its edge are cut.
    container = XtVaCreateWidget("workArea", xmRowColumnWidgetClass, get_scrolled_window(),
                                 XmNmarginHeight, 0, XmNspacing, 0, XmNshadowThickness, 0,
                                 XmNpacking, XmPACK_COLUMN, XmNnumColumns, 1,
                                 XmNresizeHeight, False, nullptr);
    clip = XtParent(container);
    make_scroll_bar();
    return container;
}

void rows_show()
{
    rows_container();
    listShown = true;
    XtManageChild(container);
    layout();
}

void rows_set_order(std::vector<RowRecord*> rows)
{
    order = std::move(rows);
    holes = false;
    for (size_t i = 0; i < order.size(); ++i)
        order[i]->index = int(i);
    layout();
}

void rows_take_pictures(RowRecord& record, bool error)
{
    PrinterNode* p = printer_of(record.node);
    Widget w = rows_container();
    int h = 0, wd = 0;
    record.typePicture = type_picture(w, p, error, &h, &wd);
    record.portPicture = port_picture(w, p, &h, &wd);
}

void rows_redraw(const RowRecord& record)
{
    if (Row* r = row_showing(record))
        draw(*r, record);
}

void rows_forget(const RowRecord& record)
{
    if (Row* r = row_showing(record))
        bind(*r, nullptr);
    int at = record.index;
    if (at >= 0 && at < int(order.size()) && order[at] == &record) {
        order[size_t(at)] = nullptr;
        holes = true;
    }
    schedule_layout();
}

void rows_reveal(const RowRecord& record)
{
    close_holes();
    int at = record.index;
    if (at < 0 || at >= int(order.size()) || order[at] != &record)
        return;
    int inView = rows_in_view();
    if (at < top)
        scroll_to(at);
    else if (at >= top + inView)
        scroll_to(at - inView + 1);
}

Widget rows_panel_button(const RowRecord& record)
{
    Row* r = row_showing(record);
    return r ? r->panelButton : nullptr;
}
