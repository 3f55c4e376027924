// The graphical printer window: its shell, the board laid out from the
// printer type's fullgui.def (tabs, embedded operator panel, button bars,
// options tree, picture boards), the choice of three or four tabs and the
// Status tab page that the extended-status window reads.
#include "xui/printwin/printer_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <Xm/BulletinB.h>
#include <Xm/MwmUtil.h>
#include <Xm/Xm.h>
#include <X11/Shell.h>

#include "client/qvapi.h"
#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/startup_state.h"
#include "xui/front_end.h"
#include "xui/panel/panel_window.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/icon_window.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/widgets.h"

namespace {

// Tab geometry on the board.
constexpr int kTabX = 310, kTabY = 100, kTabWidth = 425, kTabHeight = 280;

unsigned model_of(const PrinterNode* p)
{
    return p && p->info ? p->info->model_class : 0;
}

// "%s:%c -- %s": label, port character, model name, as shown.
std::string window_title(const PrinterNode* p)
{
    // With no printer info the port character is 0 and nothing is appended, so a label L and model
    // M give "L: -- M", while port character c gives "L:c -- M".
    char port = p->info ? get_port_char(&p->info->address) : 0;
    std::string title = screen_title(get_printer_label(p)) + ':';
    if (port)
        title += ShownChar(port).value();
    return title + " -- " + screen_title(get_printer_model(p));
}

// The type's picture for the printer's status severity, or 0.
Pixmap severity_picture(Widget widget, const PrinterNode* p, int* height, int* width)
{
    unsigned type = model_of(p);
    // The severity is narrowed to an unsigned char because the type's picture is looked up per
    // severity level.
    unsigned char level = static_cast<unsigned char>(status_severity(get_status_node(p)));
    const char* dir = get_printer_type_dir(type);
    const char* name = get_printer_type_picture(type, level);
    // Without a type directory or a picture for this level there is no pixmap, and set_window_icon
    // then leaves the current icon as it is.
    if (!dir || !name)
        return 0;
    return picture_pixmap(widget, dir, name, height, width);
}

void set_window_icon(Widget shell, PrinterNode* p, FullGuiNode* gui)
{
    int height = 0, width = 0;
    Pixmap picture = severity_picture(shell, p, &height, &width);
    if (!picture)
        return;
    // Hands set_icon_window the previous icon window and stores what it returns, so repeated
    // refreshes keep gui->icon_window current.
    gui->icon_window = set_icon_window(shell, static_cast<Widget>(gui->icon_window), picture,
                                       height, width);
}

// The first text of a supply's row read as a number: above 0 means a level.
bool supply_has_level(unsigned number, int supply, bool as_long)
{
    // Out-of-range printer numbers or supply indexes count as having no level, so SupplyLevels is
    // never indexed past its bounds.
    if (number >= static_cast<unsigned>(SUPPLY_PRINTERS) || supply >= SUPPLY_INDEXES)
        return false;
    const char* text = SupplyLevels[number][supply][0];
    // Text that does not parse as a number reads as 0, which counts as no level, as does "0".
    return as_long ? std::atol(text) > 0 : std::atoi(text) > 0;
}

// Tab names of the model class's notebook: 3 or 4 tabs.
bool has_supplies_tab(unsigned model)
{
    // These nine classes are exactly the ones tabCountForModel checks, so its default branch is
    // never reached from build_tabs; every other class gets three tabs.
    switch (model) {
    case 8: case 9: case 13: case 14: case 15: case 18: case 19: case 20: case 21:
        return true;
    default:
        return false;
    }
}

// A print server without a printer model keeps one AdapterViewNode per
// open window; a rebuild replaces the old one.
void renew_adapter_view(PrinterNode* p, Widget oppanel_page)
{
    // A non-null lock_entry marks an earlier record for this printer. It is removed by number
    // before the new one is appended, so find_adapter_view meets only the record for the current
    // page.
    if (p->lock_entry) {
        remove_adapter_view(static_cast<int>(p->number));
        p->lock_entry = nullptr;
    }
    append_adapter_view(oppanel_page, static_cast<int>(p->number));
}

void build_tabs(NodePtr* row, Widget board, int number)
{
    PrinterNode* p = printer_of(row);
    unsigned model = model_of(p);
    // For example, model class 9 with a level only in supply 3 gets four tabs, while the same
    // class with every level at zero gets three.
    int count = has_supplies_tab(model) ? tabCountForModel(p) : 3;
    TabRecord* tabs = buildTabPages(board, kTabX, kTabY, kTabWidth, kTabHeight, count, number,
                                    static_cast<int>(model));
    // Page 2 is the Status tab page, the same one status_tab_page hands to the extended-status
    // window.
    buildExtendedStatusList(tabs->pages[2], row);
    // Checks the count kept in the record, not the one requested, so the supplies page is built
    // only when a fourth page exists.
    if (tabs->count == 4)
        buildSuppliesPage(tabs->pages[3], row);
    if (!has_supplies_tab(model) && is_adapter_view(p))
        renew_adapter_view(p, tabs->pages[0]);
    // A type that ships no panel has nothing for the panel's page, as its
    // row and popup offer no panel: the window opens on the next tab. A
    // print server's page keeps its lock indicator.
    if (!printer_type_has_panel(static_cast<uint16_t>(model)) && !is_adapter_view(p))
        withholdTab(tabs, 0);
}

// Bars after the first are built hidden, so that the button-bar page
// actions find them on the board (at most four pages).
void build_button_bars(NodePtr* row, unsigned type)
{
    // At most four bars are built, matching the four button-bar page actions. Only bar 0 is shown;
    // the others wait hidden.
    int bars = fullGuiBarCount(static_cast<uint16_t>(type));
    for (int i = 0; i < bars && i < 4; ++i)
        buildButtonBar(row, fullGuiBar(static_cast<uint16_t>(type), i), i, i == 0);
}

}  // namespace

// Tests supplies 1 through last in order and returns 4 at the first one with a level. Supply index
// 0 is never tested.
int tabCountForModel(const PrinterNode* p)
{
    unsigned model = model_of(p);
    int last = 0;
    bool as_long = false;
    switch (model) {
    case 8: case 18: case 20: last = 1; break;
    case 9: case 19: case 21: last = 4; break;
    // Only classes 13 and 14 read their supply text with atol rather than atoi.
    case 13: case 14: last = 7; as_long = true; break;
    case 15: last = 7; break;
    default: return 4;
    }
    // For example, class 8 tests only supply 1: a level of "35" gives four tabs, and "0" gives
    // three.
    for (int s = 1; s <= last; ++s)
        if (supply_has_level(p->number, s, as_long))
            return 4;
    return 3;
}

void embedPanel(Widget page, NodePtr* row, int i)
{
    PrinterNode* p = printer_of(row);
    PanelNode* panel = get_panel_node(p);
    // With no PanelNode yet, one is created for the model class. If it cannot be created or cannot
    // be attached to the printer's children, nothing is embedded.
    if (!panel) {
        NodePtr* node = create_panel_node(static_cast<uint16_t>(model_of(p)));
        if (!node || append_node_list(p->children, node) != 0)
            return;
        panel = static_cast<PanelNode*>(node->data);
    }
    // The panel board is built once per board. buildPrinterBoard clears in_graphical_window after
    // destroying the old board, which makes a rebuild embed the panel again.
    if (!panel->in_graphical_window) {
        const PanelPlacement* place = fullGuiPanel(static_cast<uint16_t>(model_of(p)), i);
        if (!place)
            return;
        panel->in_graphical_window = buildPanelBoard(page, row, 0, place->x, place->y);
        // registered is set before the call, so a panel registers at most once. A panel already
        // open on screen, or a printer without info, is not registered here.
        if (!panel->open_on_screen && !panel->registered && p->info) {
            panel->registered = 1;
            qv_register_panel(&p->info->address, qvCallback, intptr_t(p->number));
        }
    }
    // Every call, including one that built nothing new, marks the panel dirty and refreshes it.
    panel->dirty = 1;
    refreshPanel(row);
}

bool isButtonBarPage(const PrinterNode* p, int page)
{
    FullGuiNode* gui = get_full_gui_node(p);
    // A printer without a FullGuiNode has no page shown, so the answer is false.
    return gui && gui->current_page == page;
}

void buildPrinterBoard(NodePtr* row, Widget shell, int number)
{
    PrinterNode* p = printer_of(row);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!p || !gui)
        return;
    // The old board is destroyed along with its tiled board pointer, so nothing keeps a widget
    // from the previous layout.
    if (gui->board) {
        Widget old = static_cast<Widget>(gui->board);
        XtUnmanageChild(old);
        XtDestroyWidget(old);
        gui->board = nullptr;
        gui->tiled_board = nullptr;
    }
    unsigned type = model_of(p);
    ResourceArgs args;
    args.add(XmNborderWidth, 2).add(XmNmarginWidth, 2).add(XmNmarginHeight, 2)
        .add(XmNwidth, fullGuiBoardWidth(static_cast<uint16_t>(type)))
        .add(XmNheight, fullGuiBoardHeight(static_cast<uint16_t>(type)))
        .add(XmNnoResize, True).add(XmNresizePolicy, XmRESIZE_NONE)
        .add(XmNshadowThickness, 5).add(XmNshadowType, XmSHADOW_ETCHED_OUT);
    Widget board = XmCreateBulletinBoard(shell, const_cast<char*>("fullGUIBoard"), args.data(),
                                         args.size());
    gui->board = board;
    // The panel's board lived inside the destroyed board, so the pointer is cleared before
    // embedPanel runs.
    if (PanelNode* panel = get_panel_node(p))
        panel->in_graphical_window = nullptr;
    if (type == 13 || type == 14)
        addCartridgeButton(board, static_cast<int>(type), row);
    build_tabs(row, board, number);
    // This is the record buildTabPages filled for this slot; its page 0 receives the panels and
    // its page 1 the options tree.
    TabRecord* tabs = tab_record(number);
    uint16_t t = static_cast<uint16_t>(type);
    for (int i = 0; i < fullGuiPanelCount(t); ++i)
        embedPanel(tabs->pages[0], row, i);
    build_button_bars(row, type);
    // buildOptionsTree runs once for each status-info entry of the type, each time on the Options
    // page.
    for (int i = 0; i < fullGuiStatusInfoCount(t); ++i)
        buildOptionsTree(tabs->pages[1], row);
    for (int i = 0; i < fullGuiItemCount(t); ++i)
        buildPictureBoard(row, fullGuiItem(t, i), i);
    // The board is managed only after all its children exist.
    XtManageChild(board);
}

Widget openPrinterWindow(NodePtr* row)
{
    PrinterNode* p = printer_of(row);
    FullGuiNode* gui = get_full_gui_node(p);
    if (!gui) {
        // The messages print only when IsNoCache is true.
        if (IsNoCache())
            std::printf("Not building full GUI. No extra info\n");
        return nullptr;
    }
    if (IsNoCache())
        std::printf("Building full GUI.  Printer #%d.\n", static_cast<int>(model_of(p)));
    // A printer has one window: an open one is raised.
    if (Widget open = printer_window_shell(p)) {
        // The window is raised only once it is realized, because XtWindow has no window before
        // that.
        XtPopup(open, XtGrabNone);
        if (XtIsRealized(open))
            XRaiseWindow(XtDisplay(open), XtWindow(open));
        return open;
    }
    Widget parent = get_scrolled_window();
    // The busy cursor shows only while a new window is built; the early returns above never set
    // it.
    set_busy_cursor(1, parent);
    std::string title = window_title(p);
    ResourceArgs args;
    add_screen_title(args, title);
    args.add(XmNiconName, title.c_str())
        .add(XmNdeleteResponse, XmDESTROY)
        .add(XmNmwmFunctions, MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE)
        .add(XmNmwmDecorations, MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU |
                                    MWM_DECOR_MINIMIZE)
        .add(XmNborderWidth, 0).add(XmNuserData, 0);
    // Because of XmDESTROY, closing the window destroys the shell, and printerWindowDestroyed then
    // receives the row.
    Widget shell = XtCreatePopupShell(title.c_str(), vendorShellWidgetClass, parent, args.data(),
                                      args.size());
    XtAddCallback(shell, XmNdestroyCallback, printerWindowDestroyed, row);
    int number = static_cast<int>(p->number);
    // The slot is marked in use before the board is built, so status_tab_page accepts the Status
    // page from then on.
    tab_record(number)->in_use = TAB_IN_USE;
    // The new shell gets a fresh icon window instead of the one from an earlier shell.
    gui->icon_window = nullptr;
    set_window_icon(shell, p, gui);
    // The board is built before the popup, so the window appears complete.
    buildPrinterBoard(row, shell, number);
    XtPopup(shell, XtGrabNone);
    set_busy_cursor(0, parent);
    return shell;
}

Widget status_tab_page(int slot)
{
    TabRecord* tabs = find_tab_record(slot);
    // find_tab_record never creates a record, so a slot that has never opened a window yields null
    // here.
    if (!tabs || tabs->in_use != TAB_IN_USE || tabs->count < 3)
        return nullptr;
    return tabs->pages[2];
}

Widget printer_window_shell(const PrinterNode* p)
{
    FullGuiNode* gui = get_full_gui_node(p);
    // The board was created as a child of the shell, so its parent is the shell; with no board,
    // there is no window.
    return gui && gui->board ? XtParent(static_cast<Widget>(gui->board)) : nullptr;
}

void refreshPrinterWindow(NodePtr* row)
{
    PrinterNode* p = printer_of(row);
    FullGuiNode* gui = get_full_gui_node(p);
    // The lists are refilled even when the graphical window is closed, since a separate
    // extended-status window may still be open.
    fillExtendedStatusLists(row);
    if (!gui || !gui->board)
        return;
    // The printer pictures are laid out again only when the printer has a nonzero port mode.
    if (get_port_mode(p) != 0)
        for (int i = 0; i < fullGuiItemCount(static_cast<uint16_t>(model_of(p))); ++i)
            buildPrinterPicture(row, i);
    set_window_icon(printer_window_shell(p), p, gui);
}
