// Opening a printer's windows from its row: the graphical window (raised
// when open, refused with a message when the printer cannot show it) and
// the operator-panel window that the row's panel button opens and closes
// (flat, opening nothing, for a printer whose type has no panel).
#include <cstdint>

#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "model/gengui.h"
#include "model/oppanel.h"
#include "model/printer_callbacks.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/trace_file.h"
#include "xui/front_end.h"
#include "xui/panel/panel_window.h"
#include "xui/printer/printer_rows.h"
#include "xui/printwin/printer_window.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/widgets.h"

namespace {

Widget shell_of(Widget w)
{
    while (w && !XtIsShell(w))
        w = XtParent(w);
    return w;
}

void raise_shell(Widget w)
{
    Widget shell = shell_of(w);
    if (!shell)
        return;
    XtPopup(shell, XtGrabNone);
    if (XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

ShownChar port_of(const PrinterNode* p)
{
    return ShownChar(p->info ? get_port_char(&p->info->address) : '1');
}

}  // namespace

void open_printer_graphic(NodePtr* node)
{
    PrinterNode* p = printer_of(node);
    if (!p || !p->info)
        return;
    FullGuiNode* gui = get_full_gui_node(p);
    uint16_t model = p->info->model_class;
    uint16_t bits = p->info->features;
    if (gui && gui->board)
        raise_shell(static_cast<Widget>(gui->board));
    else if (is_known_printer_type(model) && (bits & ADAPTER_NEEDS_FLASHING))
        NLSShow(msg::GENAdapterNeedsFlashing, MESSAGE_INFO, "ANF", nullptr,
                get_printer_label(p).terminal());
    else if (get_port_mode(p) == 0)
        NLSShow(msg::QVNpaOffOrNotSupported, MESSAGE_INFO, "NOONS", nullptr,
                get_printer_label(p).terminal(), port_of(p));
    else if (model <= 1000 || (bits & REG_OPPANEL))
        openPrinterWindow(node);
    else
        NLSShow(msg::QVNotSupportedClientUnReg, MESSAGE_INFO, "NOONS", nullptr,
                get_printer_label(p).terminal(), port_of(p));
}

void show_panel_button(Widget button, const PrinterNode* p)
{
    static Dimension raised = 0;
    if (button == nullptr)
        return;
    Dimension now = 0;
    XtVaGetValues(button, XmNshadowThickness, &now, nullptr);
    if (raised == 0)
        raised = now;
    bool offered = printer_offers_panel(p);
    Dimension wanted = offered ? raised : 0;
    if (now == wanted)
        return;
    XtVaSetValues(button, XmNshadowThickness, wanted, XmNfillOnArm, offered ? True : False,
                  nullptr);
    TraceLine("panel button for %u: %s\n", p ? unsigned(p->number) : 0u,
              offered ? "raised" : "flat");
}

void toggle_panel_window(Widget widget, XtPointer data, XtPointer call)
{
    auto* cb = static_cast<XmPushButtonCallbackStruct*>(call);
    toggle_panel_window_with(widget, static_cast<NodePtr*>(data), cb ? cb->click_count : 1);
}

void toggle_panel_window_with(Widget button, NodePtr* node, int clicks)
{
    // The first print-server window no longer shows its panel lock
    // indicator once a row's panel button was used.
    if (AdapterViewNode* first = adapter_view_head())
        first->state = 1;
    PrinterNode* p = printer_of(node);
    if (!p || !p->info)
        return;
    // A printer whose type has no panel gets none: its button opens nothing.
    bool offered = printer_offers_panel(p);
    PanelNode* panel = get_panel_node(p);
    if (!panel && offered) {
        if (NodePtr* made = create_panel_node(p->info->model_class))
            append_node_list(p->children, made);
        panel = get_panel_node(p);
    }
    if (!panel) {
        set_pressed_look(button, 0);
        return;
    }
    if (panel->open_on_screen && clicks == 100) {
        raise_shell(static_cast<Widget>(panel->open_on_screen));
        set_pressed_look(button, 1);
        return;
    }
    if (panel->open_on_screen) {
        closePanelWindow(node);
        set_pressed_look(button, 0);
        return;
    }
    if (!offered) {
        set_pressed_look(button, 0);
        return;
    }
    Widget board = openPanelWindow(node);
    if (!board) {
        set_pressed_look(button, 0);
        return;
    }
    // The board is the open window: the panel's reports are drawn on it,
    // and the next click closes it.
    panel->open_on_screen = board;
    p->panel_button = button;
    set_pressed_look(button, 1);
    if (!panel->in_graphical_window && !panel->registered) {
        panel->registered = 1;
        qv_register_panel(&p->info->address, qvCallback, intptr_t(p->number));
    }
    panel->dirty = 1;
    refreshPanel(node);
    if (Widget shell = shell_of(board)) {
        XtManageChild(board);
        XtPopup(shell, XtGrabNone);
    }
}
