// The tab notebook of the graphical printer window, made of plain widgets:
// picture labels as tabs, forms framed by separators as pages; the page
// switch, a tab withheld; and the Status page's extended-status lists.
#include <cstdint>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

// Geometry of the notebook: tab i starts 62 x i right of tab 0.
constexpr int kLeftMargin = 10, kTabWidth = 65, kTabOverlap = 3;
// Builds a notebook of up to four tabs out of Motif forms, separators and pixmap labels, and
// switches between its pages. buildTabPages stores the pages and tabs in the TabRecord of a window
// slot and manages only page 0. The other pages stay unmanaged until showTab, run from a tab's
// button-press handler, swaps them in. Each tab's client data packs the slot and tab index so
// showTab can find the record again, and withholdTab greys a tab and moves off its page if that
// page is showing. buildExtendedStatusList adds one or two scrolled lists to a page, records them
// in the printer's status node and fills them.
constexpr int kTabStep = kTabWidth - kTabOverlap;

const char* const kTabPictures[] = {"Taboppanel", "Taboption", "Tabstatus", "Tabink"};

// Catalogue message for tab i's bubble; every index past 2 names ink levels for classes 13 and 14
// and toner levels for any other class.
int tab_title(int i, int model)
{
    switch (i) {
    case 0: return msg::HLPRemoteOperatorPanel;
    case 1: return msg::HLPPrinterOption;
    case 2: return msg::HLPPrinterStatus;
    default:
        return model == 13 || model == 14 ? msg::HLPInkLevelInformation
                                          : msg::HLPTonerLevelInformation;
    }
}

// Allocates the named colour in the screen's default colormap and returns its screen pixel, or the
// fallback if allocation fails.
Pixel named_pixel(Widget widget, const char* name, Pixel fallback)
{
    XColor exact, screen;
    Colormap map = DefaultColormapOfScreen(XtScreen(widget));
    return XAllocNamedColor(XtDisplay(widget), map, name, &screen, &exact) ? screen.pixel
                                                                          : fallback;
}

// Separators are 2 pixels thick, and their bottom shadow colour is set to black, with the screen's
// black pixel if black cannot be allocated.
void add_separator(Widget page, int x, int y, int width, int height, bool vertical)
{
    ResourceArgs args;
    args.add(XmNx, x).add(XmNy, y).add(XmNorientation, vertical ? XmVERTICAL : XmHORIZONTAL)
        .add(XmNbottomShadowColor,
             named_pixel(page, "black", BlackPixelOfScreen(XtScreen(page))));
    if (vertical)
        args.add(XmNheight, height).add(XmNwidth, 2);
    else
        args.add(XmNwidth, width).add(XmNheight, 2);
    Widget s = XmCreateSeparator(page, const_cast<char*>("Form"), args.data(), args.size());
    XtManageChild(s);
}

// A page with its frame; the gap in the top line joins it to tab i.
Widget create_page(Widget parent, int x, int y, int width, int height, int i)
{
    ResourceArgs args;
    // Pages sit 35 pixels below y, and create_tab places tabs from y - 5 with height 50, so the
    // tabs reach 10 pixels into the page's top.
    args.add(XmNx, x).add(XmNy, y + 35).add(XmNwidth, width).add(XmNheight, height);
    Widget page = XmCreateForm(parent, const_cast<char*>("Form"), args.data(), args.size());
    // The top edge is two separators with a gap under tab i: for i = 1 the left piece runs 72
    // pixels from x 1, the right piece starts at 132, and tab 1 begins at 72.
    int gapLeft = kLeftMargin + kTabStep * i;
    add_separator(page, 1, 0, gapLeft, 0, false);
    add_separator(page, 70 + kTabStep * i, 0, width - 69 - kTabStep * i, 0, false);
    // The right, bottom and left edges complete the frame; the page is left unmanaged.
    add_separator(page, width - 1, 0, 0, height, true);
    add_separator(page, 0, height - 1, width, 0, false);
    add_separator(page, 1, 0, 0, height, true);
    return page;
}

Widget create_tab(Widget parent, int x, int y, int slot, int i, int model)
{
    const char* dir = get_icon_dir();
    Pixmap face = picture_pixmap(parent, dir, kTabPictures[i], nullptr, nullptr);
    Pixmap grey = picture_insensitive_pixmap(parent, dir, kTabPictures[i], nullptr, nullptr);
    ResourceArgs args;
    // Tabs are 63 wide and step 62, so neighbours overlap by one pixel; XmNrecomputeSize False
    // keeps that size whatever the pixmap.
    args.add(XmNx, x + kLeftMargin + kTabStep * i).add(XmNy, y - 5).add(XmNwidth, 63)
        .add(XmNheight, 50).add(XmNlabelType, XmPIXMAP).add(XmNrecomputeSize, False);
    // Pixmaps that failed to load are not set at all, so the label keeps Motif's default.
    if (face)
        args.add(XmNlabelPixmap, face);
    if (grey)
        args.add(XmNlabelInsensitivePixmap, grey);
    Widget tab = XmCreateLabel(parent, const_cast<char*>("pic"), args.data(), args.size());
    XtManageChild(tab);
    attach_bubble_help(tab, NLSFormat(tab_title(i, model)), true);
    // The client data packs slot * 256 + i, e.g. slot 3, tab 2 gives 770; showTab recovers both by
    // division and remainder, which holds because i is at most 3.
    XtAddEventHandler(tab, ButtonPressMask, False, showTab,
                      reinterpret_cast<XtPointer>(intptr_t(slot) * 256 + i));
    return tab;
}

Widget create_status_list(Widget page, NodePtr* printer, int y, int height)
{
    ResourceArgs args;
    args.add(XmNselectionPolicy, XmSINGLE_SELECT).add(XmNlistSizePolicy, XmCONSTANT);
    Widget list = XmCreateScrolledList(page, const_cast<char*>("ext list"), args.data(),
                                       args.size());
    // XmCreateScrolledList puts the list inside a scrolled window, so position and size are set on
    // that parent; managing is left to the caller.
    XtVaSetValues(XtParent(list), XmNx, 10, XmNy, y, XmNwidth, 385, XmNheight, height, nullptr);
    XtAddCallback(list, XmNsingleSelectionCallback, clearListSelection, printer);
    return list;
}

}  // namespace

TabRecord* buildTabPages(Widget parent, int x, int y, int width, int height, int count, int slot,
                         int model)
{
    TabRecord* rec = tab_record(slot);
    // The whole record is reset, but the in_use mark is saved and restored.
    int in_use = rec->in_use;
    *rec = TabRecord{};
    rec->in_use = in_use;
    // Capped at the four entries of kTabPictures.
    if (count > 4)
        count = 4;
    for (int i = 0; i < count; ++i)
        rec->pages[i] = create_page(parent, x, y, width, height, i);
    for (int i = 0; i < count; ++i)
        rec->tabs[i] = create_tab(parent, x, y, slot, i, model);
    rec->count = count;
    rec->current = 0;
    // Only page 0 is managed, and current starts there.
    if (count > 0)
        XtManageChild(rec->pages[0]);
    return rec;
}

void withholdTab(TabRecord* rec, int tab)
{
    if (!rec || tab < 0 || tab >= rec->count)
        return;
    // An insensitive tab is what makes showTab ignore later presses on it.
    if (rec->tabs[tab])
        XtSetSensitive(rec->tabs[tab], False);
    if (rec->current != tab)
        return;
    // If the withheld page is showing, the first other page that exists replaces it; if there is
    // none, the withheld page stays current.
    for (int i = 0; i < rec->count; ++i)
        if (i != tab && rec->pages[i]) {
            if (rec->pages[tab])
                XtUnmanageChild(rec->pages[tab]);
            XtManageChild(rec->pages[i]);
            rec->current = i;
            return;
        }
}

void showTab(Widget widget, XtPointer client_data, XEvent*, Boolean*)
{
    intptr_t data = reinterpret_cast<intptr_t>(client_data);
    TabRecord* rec = find_tab_record(static_cast<int>(data / 256));
    int tab = static_cast<int>(data % 256);
    if (!rec || tab >= rec->count || !rec->pages[tab])
        return;
    // A withheld tab's page is never shown.
    if (rec->tabs[tab] && !XtIsSensitive(rec->tabs[tab]))
        return;
    // The old page is unmanaged only on a real switch, so pressing the current tab just manages it
    // again.
    if (rec->current != tab && rec->pages[rec->current])
        XtUnmanageChild(rec->pages[rec->current]);
    XtManageChild(rec->pages[tab]);
    rec->current = tab;
    Widget pressed = rec->tabs[tab] ? rec->tabs[tab] : widget;
    // The pressed tab's foreground turns blue, or pixel 0 if blue cannot be allocated.
    XtVaSetValues(pressed, XmNforeground, named_pixel(pressed, "blue", 0), nullptr);
}

void buildExtendedStatusList(Widget page, NodePtr* printer)
{
    PrinterNode* p = printer_of(printer);
    StatusNode* status = get_status_node(p);
    if (!status || !page)
        return;
    // The page and both list words go into the status node before fillExtendedStatusLists runs;
    // the info word is null when there is only one list.
    set_status_word(status, EXT_STATUS_SHELL, page);
    unsigned model = p->info ? p->info->model_class : 0;
    // Classes 7 and 251 get a 100-pixel error list at y 30 and a 120-pixel info list at y 145; any
    // other class gets one 220-pixel error list.
    bool two_lists = model == 7 || model == 251;
    Widget errors = create_status_list(page, printer, 30, two_lists ? 100 : 220);
    set_status_word(status, EXT_STATUS_ERROR_LIST, errors);
    Widget info = nullptr;
    if (two_lists) {
        info = create_status_list(page, printer, 145, 120);
        XtManageChild(info);
    }
    set_status_word(status, EXT_STATUS_INFO_LIST, info);
    XtManageChild(errors);
    fillExtendedStatusLists(printer);
}
