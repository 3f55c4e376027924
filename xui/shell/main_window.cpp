// create_main_window and the main-window registry.
#include "xui/shell/main_window.h"

#include <cstdio>
#include <string>

#include <X11/Shell.h>
#include <X11/xpm.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "runtime/command_table.h"
#include "runtime/options.h"
#include "runtime/program_exit.h"
#include "runtime/startup_state.h"
#include "xui/printer/menu_build.h"
#include "xui/printer/menu_tables.h"
#include "xui/shell/action_bar.h"
#include "xui/shell/app_state.h"
#include "xui/shell/callback_names.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/dialogs.h"
#include "xui/shell/labels.h"
#include "xui/shell/message_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/polling.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/text_registry.h"
#include "xui/shell/widgets.h"

namespace {

// Pixels kept between a widget that traversal scrolled into view and the
// edge of the scrolled window's clip.
constexpr Dimension kTraversalMargin = 4;

// State shared by create_main_window, which fills it, and the getters below, which read it; before
// create_main_window runs, every getter returns zero or null.
struct Registry {
    XtAppContext app = nullptr;
    Widget applicationShell = nullptr;
    Widget mainShell = nullptr;
    Widget scrolledWindow = nullptr;
    Widget actionBar = nullptr;
    Widget titleLabel = nullptr;
    int messageBaseline = 0;
    // The extent of "W" in the title label's font list; letterBaseline also sets the action bar's
    // height, so it must be measured before that bar is made.
    unsigned short letterWidth = 0, letterHeight = 0, letterBaseline = 0;
    // The extent of one blank in the FrontPanel font list, measured by measure_panel_cell.
    int cellWidth = 0, cellHeight = 0;
    // 1 only for the full manager started with "-FP" (FindFlag gives an index of 0 or more when
    // the flag is found), else 0.
    unsigned char panelCharacterLayout = 0;
    // Indexed by the ActionButton's integer value; a slot stays null until set_action_button fills
    // it.
    Widget buttons[6] = {};
    // Foreground and background come from the action bar form, and errorColour from the foreground
    // of a short-lived form named "Error".
    Pixel foreground = 0, background = 0, errorColour = 0;
} reg;

// Destroying the main shell ends the program with status 0.
void exit_on_destroy(Widget, XtPointer, XtPointer)
{
    ProgramExit(0);
}

// The shell's icon from "<icon dir>/<name>.xpm", "none" in the shell's
// background; a picture that cannot be read leaves the shell without icon.
void set_shell_icon(Widget shell, const char* name)
{
    Pixel background = 0;
    XtVaGetValues(shell, XmNbackground, &background, nullptr);
    std::string path = std::string(get_icon_dir()) + "/" + name + ".xpm";
    // The XPM colour "none" is drawn in the shell's background, so the icon's transparent parts
    // take the shell's colour.
    XpmColorSymbol none = {nullptr, const_cast<char*>("none"), background};
    XpmAttributes attributes = {};
    attributes.valuemask = XpmCloseness | XpmColorSymbols;
    // Closeness lets Xpm take a nearby colour where the exact one cannot be allocated.
    attributes.closeness = 40000;
    attributes.colorsymbols = &none;
    attributes.numsymbols = 1;
    Display* display = XtDisplay(shell);
    Pixmap picture = 0, mask = 0;
    int rc = XpmReadFileToPixmap(display, RootWindowOfScreen(XtScreen(shell)),
                                 const_cast<char*>(path.c_str()), &picture, &mask, &attributes);
    // XpmColorError still yields a picture, drawn with substitute colours, so it is used like a
    // full success.
    if (rc != XpmSuccess && rc != XpmColorError)
        return;
    set_icon_picture(shell, picture);
    // Only the picture becomes the icon; the mask is freed here.
    if (mask != 0)
        XFreePixmap(display, mask);
    XpmFreeAttributes(&attributes);
}

// The extent of a one-character string in a widget's font list.
void measure(Widget widget, const char* text, Dimension* width, Dimension* height,
             Dimension* baseline)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(widget, XmNfontList, &fonts, nullptr);
    CompoundString s(text);
    // Width and height go through the out-pointers; the baseline is computed only when the caller
    // asks for it.
    XmStringExtent(fonts, s, width, height);
    if (baseline != nullptr)
        *baseline = XmStringBaseline(fonts, s);
}

// Keyboard traversal may go to a widget out of sight in the work area: the
// scrolled window scrolls it into view (with a margin of a few pixels).
void show_traversed(Widget window, XtPointer, XtPointer call_data)
{
    auto* cb = static_cast<XmTraverseObscuredCallbackStruct*>(call_data);
    if (cb != nullptr && cb->traversal_destination != nullptr)
        XmScrollVisible(window, cb->traversal_destination, kTraversalMargin, kTraversalMargin);
}

void post_popup(Widget, XtPointer client_data, XEvent* event, Boolean*)
{
    // Only a press of the third button posts the menu; every other button event is ignored.
    if (event->type != ButtonPress || event->xbutton.button != Button3)
        return;
    Widget popup = static_cast<Widget>(client_data);
    // The menu is placed at the press position before it is managed, so it opens at the pointer.
    XmMenuPosition(popup, &event->xbutton);
    XtManageChild(popup);
}

Widget build_message_window(Widget paned)
{
    // The text registry is emptied before a new message window is made.
    clear_text_registry();
    Widget text = create_message_window(paned);
    // skipAdjust on the message window's parent keeps the paned window from resizing that pane
    // when the shell changes size.
    XtVaSetValues(XtParent(text), XmNskipAdjust, True, nullptr);
    Widget popup = buildPopupMenu(text, kMessageWindowPopup);
    XtAddEventHandler(text, ButtonPressMask, False, post_popup, popup);
    return text;
}

Widget build_title_label(Widget form, Widget menu_bar, bool full_manager)
{
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_WIDGET)
        .add(XmNtopWidget, menu_bar)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNrightAttachment, XmATTACH_FORM)
        .add(XmNshadowThickness, 0);
    // "W" is a placeholder text; the label spans the form below the menu bar, begun at the left
    // for the full manager and centred otherwise.
    return createLabel(form, "W", 0, full_manager ? XmALIGNMENT_BEGINNING : XmALIGNMENT_CENTER,
                       args.data(), args.size());
}

// The operator-panel cell: one blank in the FrontPanel font list.
void measure_panel_cell(Widget form)
{
    CompoundString blank(" ");
    // The probe is named "FrontPanel" so that it takes that name's font resources; it is never
    // managed and is destroyed once measured.
    Widget probe = XtVaCreateWidget("FrontPanel", xmLabelWidgetClass, form, XmNlabelString,
                                    static_cast<XmString>(blank), nullptr);
    Dimension width = 0, height = 0;
    measure(probe, " ", &width, &height, nullptr);
    XtDestroyWidget(probe);
    reg.cellWidth = width;
    reg.cellHeight = height;
    // Under IsNoCache the cell size is printed and stdout is flushed at once.
    if (IsNoCache()) {
        std::printf("Character height: %d\n", reg.cellHeight);
        std::printf("Character width: %d\n", reg.cellWidth);
        std::fflush(stdout);
    }
}

Widget build_action_bar_form(Widget form)
{
    // The height is three letter baselines, for example 36 pixels for a baseline of 12, so
    // create_main_window must measure the title label first.
    Widget bar = XtVaCreateManagedWidget(
        "actionBar", xmFormWidgetClass, form, XmNheight, (Dimension)(3 * reg.letterBaseline),
        XmNresizable, False, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
        XmNrightAttachment, XmATTACH_FORM, XmNshadowThickness, 0, nullptr);
    XtVaGetValues(bar, XmNforeground, &reg.foreground, XmNbackground, &reg.background, nullptr);
    Widget error = XtVaCreateWidget("Error", xmFormWidgetClass, bar, nullptr);
    XtVaGetValues(error, XmNforeground, &reg.errorColour, nullptr);
    XtDestroyWidget(error);
    return bar;
}

}  // namespace

// The order of steps matters: the title label and the action bar must exist before the scrolled
// window, which is attached between them, and the letters must be measured before the action bar,
// whose height they set.
void create_main_window(int argc, char** argv)
{
    bool full = RunningCommand().full_manager;
    const char* title = full ? "Corvane" : "Vntprt";
    if (full)
        reg.panelCharacterLayout = FindFlag(&argc, argv, "-FP") >= 0 ? 1 : 0;

    Widget top = xui_top_level();
    Screen* screen = XtScreen(top);
    // The application shell covers the whole screen from the origin and starts iconic; the visible
    // window is the popup shell made next.
    XtVaSetValues(top, XmNx, 0, XmNy, 0, XmNwidth, WidthOfScreen(screen), XmNheight,
                  HeightOfScreen(screen), XmNiconic, True, nullptr);
    reg.app = xui_app_context();
    reg.applicationShell = top;

    reg.mainShell = XtVaCreatePopupShell("shellWindow", topLevelShellWidgetClass, top, XmNtitle,
                                         title, XmNiconName, title, nullptr);
    XtAddCallback(reg.mainShell, XmNdestroyCallback, exit_on_destroy, nullptr);
    set_shell_icon(reg.mainShell, full ? "qv2" : "vntprt_icon");

    Widget paned = XtVaCreateWidget("panedWindow", xmPanedWindowWidgetClass, reg.mainShell, nullptr);
    XtAddCallback(paned, XmNdestroyCallback, quit_callback, nullptr);
    Widget form = XtVaCreateWidget("formPane", xmFormWidgetClass, paned, XmNskipAdjust, False,
                                   nullptr);
    Widget messages = build_message_window(paned);

    Widget menuBar = buildMenuBar(form, full ? kMainMenuBar : kCommandMenuBar);
    XtManageChild(menuBar);

    reg.titleLabel = build_title_label(form, menuBar, full);
    Dimension width = 0, height = 0, baseline = 0;
    measure(reg.titleLabel, "W", &width, &height, &baseline);
    reg.letterWidth = width;
    reg.letterHeight = height;
    reg.letterBaseline = baseline;
    // The baseline is read from the message window as soon as it is made.
    reg.messageBaseline = XmTextGetBaseline(messages);
    // The stock logo is sized to the height of a letter.
    load_stock_logo(reg.titleLabel, reg.letterHeight);

    measure_panel_cell(form);

    reg.actionBar = build_action_bar_form(form);
    if (full)
        build_logo_label(reg.actionBar);
    else
        build_command_action_bar(reg.actionBar);

    reg.scrolledWindow = XtVaCreateManagedWidget(
        "ScrolledWindow", xmScrolledWindowWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
        XmNtopWidget, reg.titleLabel, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget,
        reg.actionBar, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
        XmNscrollingPolicy, XmAUTOMATIC, nullptr);
    XtAddCallback(reg.scrolledWindow, XmNtraverseObscuredCallback, show_traversed, nullptr);

    // The form and the paned window are managed only after all their children exist, and then the
    // main shell is popped up with no grab.
    XtManageChild(form);
    XtManageChild(paned);
    XtPopup(reg.mainShell, XtGrabNone);

    // Polling and the busy cursor start only for the full manager.
    if (full) {
        start_polling();
        set_busy_cursor(1, reg.mainShell);
    }
    fill_callback_names();
}

void cleanup_x_interface() {}

void set_title_text(const char* text)
{
    // Before create_main_window has made the title label, setting its text does nothing.
    if (reg.titleLabel == nullptr)
        return;
    CompoundString s(text);
    setLabelText(reg.titleLabel, s);
}

XtAppContext get_app_context()
{
    return reg.app;
}

Widget get_application_shell()
{
    return reg.applicationShell;
}

Widget get_main_shell()
{
    return reg.mainShell;
}

Widget get_scrolled_window()
{
    return reg.scrolledWindow;
}

Widget get_action_bar()
{
    return reg.actionBar;
}

Widget get_title_label()
{
    return reg.titleLabel;
}

unsigned short get_letter_width()
{
    return reg.letterWidth;
}

unsigned short get_letter_height()
{
    return reg.letterHeight;
}

unsigned short get_letter_baseline()
{
    return reg.letterBaseline;
}

int get_char_height()
{
    return reg.cellHeight;
}

int get_char_width()
{
    return reg.cellWidth;
}

int get_message_window_baseline()
{
    return reg.messageBaseline;
}

int is_panel_character_layout()
{
    return reg.panelCharacterLayout;
}

Pixel get_normal_foreground()
{
    return reg.foreground;
}

Pixel get_normal_background()
{
    return reg.background;
}

Pixel get_error_colour()
{
    return reg.errorColour;
}

Widget get_action_button(ActionButton which)
{
    // Gives null for a button that was never set or has been cleared.
    return reg.buttons[static_cast<int>(which)];
}

void set_action_button(ActionButton which, Widget button)
{
    reg.buttons[static_cast<int>(which)] = button;
}

void clear_action_buttons()
{
    // Accept, Cancel, Done, Next and Prev are the buttons reset to null.
    for (ActionButton b : {ActionButton::Accept, ActionButton::Cancel, ActionButton::Done,
                           ActionButton::Next, ActionButton::Prev})
        set_action_button(b, nullptr);
}

int arrow_offset(unsigned short letter_width)
{
    // Three tenths of the letter width, with the fraction dropped: a width of 10 gives 3, and a
    // width of 7 gives 2.
    return static_cast<int>(letter_width * 0.3);
}
