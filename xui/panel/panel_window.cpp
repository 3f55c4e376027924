// The stand-alone operator-panel window of a printer (openPanelWindow,
// panelDestroyed) and the printer-window events that reach the panels:
// a model change rebuilds the boards, a sensitivity change greys the
// stand-alone board.
#include <cstdio>
#include <string>

#include <X11/Shell.h>
#include <Xm/MwmUtil.h>
#include <Xm/Xm.h>

#include "model/fullgui_def.h"
#include "model/nodes.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "xui/front_end.h"
#include "xui/panel/panel_board.h"
#include "xui/panel/panel_picture.h"
#include "xui/panel/panel_window.h"
#include "xui/printer/printer_rows.h"
#include "xui/shell/icon_window.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/widgets.h"

namespace {

// Window-manager functions move, minimize and close; decorations border,
// title, menu and minimize: the window is neither resized nor maximized.
constexpr long kPanelFunctions = MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE;
constexpr long kPanelDecorations =
    MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU | MWM_DECOR_MINIMIZE;

void panel_window_destroyed(Widget shell, XtPointer printer, XtPointer)
{
    panelDestroyed(shell, static_cast<NodePtr*>(printer), nullptr);
}

// "<label>-<port character>": the window's name and title, as shown.
std::string window_title(const PrinterNode* printer)
{
    char port = printer->info ? get_port_char(&printer->info->address) : 0;
    return screen_title(get_printer_label(printer)) + '-' +
           (port ? ShownChar(port).value() : ' ');
}

// The printer's SCREEN%d and LED%d children, which hold the definitions of
// the type they were made for.
void drop_panel_states(PrinterNode* printer)
{
    NodeList* children = printer->children;
    for (int c = children ? children->last : -1; c >= 0; --c) {
        NodePtr* child = children->items[c];
        if (child->kind != SCREEN && child->kind != LED)
            continue;
        remove_node_by_data(children, child->data);
        free_node_ptr(child, 0);
    }
}

}  // namespace

Widget openPanelWindow(NodePtr* row)
{
    PrinterNode* printer = printer_of(row);
    if (printer == nullptr)
        return nullptr;
    std::string title = window_title(printer);
    ResourceArgs args;
    add_screen_title(args, title);
    args.add(XmNdeleteResponse, XmDESTROY)
        .add(XmNmwmFunctions, kPanelFunctions)
        .add(XmNmwmDecorations, kPanelDecorations)
        .add(XmNborderWidth, 0);
    Widget shell = XtCreatePopupShell(title.c_str(), vendorShellWidgetClass, get_scrolled_window(),
                                      args.data(), args.size());
    PanelNode* panel = get_panel_node(printer);
    if (panel == nullptr) {
        std::fprintf(stderr, "Init the POPP first! At line %d file %s.\n", __LINE__, __FILE__);
    } else {
        int error = status_severity(get_status_node(printer)) != 0;
        Pixmap icon = panel_icon(shell, error);
        if (icon != 0)
            panel->window_word = set_icon_window(shell, nullptr, icon, 48, 50);
    }
    int layout = is_panel_character_layout() ? PANEL_CELL_LAYOUT : PANEL_PICTURE_LAYOUT;
    Widget board = buildPanelBoard(shell, row, layout, -1, -1);
    if (board == nullptr) {
        NLSShow(msg::QVbuildOpPanel, MESSAGE_INFO, "Building OpPanel", nullptr);
        if (panel != nullptr)
            panel->window_word = nullptr;
        XtDestroyWidget(shell);
        return nullptr;
    }
    XtAddCallback(shell, XmNdestroyCallback, panel_window_destroyed, row);
    return board;
}

// Destroys the stand-alone window whose shell is given and forgets it;
// the last board gone, the panel's updates are unregistered (once). Every
// way of closing comes here: the row's panel button, the window manager,
// the printer's removal.
static void close_panel_window(PrinterNode* printer, PanelNode* panel, Widget shell)
{
    Widget icon = static_cast<Widget>(panel->window_word);
    panel->open_on_screen = nullptr;
    panel->window_word = nullptr;
    if (icon != nullptr)
        XtDestroyWidget(XtParent(icon));
    XtDestroyWidget(shell);
    if (panel->in_graphical_window == nullptr && panel->registered) {
        panel->registered = 0;
        qv_unregister_panel(&printer->info->address, qvCallback, intptr_t(printer->number));
    }
    // The row's button as it is now: rows are made anew after a rename.
    set_pressed_look(printer_panel_button(printer), 0);
    mark_status_changed(get_status_node(printer));
}

void closePanelWindow(NodePtr* row)
{
    PrinterNode* printer = printer_of(row);
    PanelNode* panel = printer ? get_panel_node(printer) : nullptr;
    // Only a window that is still recorded: its own destroy callback after
    // DestroyPanel (or after the panel button closed it) finds nothing left.
    if (panel == nullptr || panel->open_on_screen == nullptr)
        return;
    close_panel_window(printer, panel, XtParent(static_cast<Widget>(panel->open_on_screen)));
}

void panelDestroyed(void*, NodePtr* row, void*)
{
    closePanelWindow(row);
}

void panelModelChanged(NodePtr* row)
{
    PrinterNode* printer = printer_of(row);
    PanelNode* panel = printer ? get_panel_node(printer) : nullptr;
    if (panel == nullptr || printer->info == nullptr)
        return;
    uint16_t type = printer->info->model_class;
    if (panel->printer_type != type) {
        set_panel_type(panel, type);
        drop_panel_states(printer);
        FullGuiNode* gui = get_full_gui_node(printer);
        if (panel->in_graphical_window != nullptr && gui != nullptr && gui->board != nullptr) {
            XtDestroyWidget(static_cast<Widget>(panel->in_graphical_window));
            const PanelPlacement* place = fullGuiPanel(type, 0);
            panel->in_graphical_window =
                buildPanelBoard(static_cast<Widget>(gui->board), row, PANEL_PICTURE_LAYOUT,
                                place ? place->x : -1, place ? place->y : -1);
        }
        if (panel->open_on_screen != nullptr) {
            Widget old = static_cast<Widget>(panel->open_on_screen);
            Widget shell = XtParent(old);
            XtDestroyWidget(old);
            panel->open_on_screen = buildPanelBoard(shell, row, PANEL_CELL_LAYOUT, -1, -1);
            // A type without a panel leaves nothing to show: the window goes.
            if (panel->open_on_screen == nullptr)
                close_panel_window(printer, panel, shell);
        }
    }
    panel->dirty = 1;
    refreshPanel(row);
}

void setPanelSensitive(NodePtr* row, int sensitive)
{
    PanelNode* panel = get_panel_node(printer_of(row));
    if (panel == nullptr || panel->open_on_screen == nullptr)
        return;
    XtSetSensitive(static_cast<Widget>(panel->open_on_screen), sensitive ? True : False);
}
