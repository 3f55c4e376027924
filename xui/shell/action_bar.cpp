// Building the action bar and showing, hiding and sensitising its buttons.
#include "xui/shell/action_bar.h"

#include <cstdint>
#include <utility>

#include <Xm/Form.h>
#include <Xm/Xm.h>

#include "engine/navigation.h"
#include "runtime/nls.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/printer/menu_registry.h"
#include "xui/shell/labels.h"
#include "xui/shell/main_window.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/widgets.h"

namespace {

// The widget registered for the slot; it is null for a slot nothing was registered in.
Widget button(ActionButton which)
{
    return get_action_button(which);
}

// The window is mapped directly and the widget stays managed, so the form keeps the button's
// place. A null or unrealized widget has no window and is skipped, so calls made before
// realisation change nothing here.
void map(Widget w)
{
    if (w != nullptr && XtIsRealized(w))
        XMapWindow(XtDisplay(w), XtWindow(w));
}

void unmap(Widget w)
{
    if (w != nullptr && XtIsRealized(w))
        XUnmapWindow(XtDisplay(w), XtWindow(w));
}

void show(ActionButton which)
{
    Widget w = button(which);
    map(w);
    set_sensitive(w);
}

// A hidden button is made insensitive as well as unmapped, and show() restores both.
void hide(ActionButton which)
{
    Widget w = button(which);
    unmap(w);
    set_insensitive(w);
}

// The menu id travels as the callback's client data, packed into a pointer-sized integer for
// menuDispatch to read back.
XtPointer id_data(int id)
{
    return reinterpret_cast<XtPointer>(intptr_t(id));
}

// Buttons of the bar fill its height; their left or right placement comes
// from the caller.
ResourceArgs placed(ResourceArgs place)
{
    place.add(XmNtopAttachment, XmATTACH_FORM).add(XmNbottomAttachment, XmATTACH_FORM);
    return place;
}

// NLSFormat's label string is released with NLSFree as soon as the button is made.
Widget bar_button(Widget bar, const char* name, int message, int id, ResourceArgs place)
{
    ResourceArgs args = placed(std::move(place));
    char* label = NLSFormat(message);
    Widget b = create_push_button(bar, name, label, args.data(), args.size(), menuDispatch,
                                  id_data(id));
    NLSFree(label);
    return b;
}

// Both vertical offsets come from arrow_offset of the letter width, and the width is letter width
// plus letter height. With a letter width of 8 and a height of 14, the arrow is 22 wide. Unlike
// bar_button, the id is passed to create_arrow_button as a plain int.
Widget bar_arrow(Widget bar, const char* name, int id, ResourceArgs place)
{
    int offset = arrow_offset(get_letter_width());
    ResourceArgs args = placed(std::move(place));
    args.add(XmNtopOffset, offset)
        .add(XmNbottomOffset, offset)
        .add(XmNwidth, (Dimension)(get_letter_width() + get_letter_height()));
    return create_arrow_button(bar, name, args.data(), args.size(), menuDispatch, id);
}

}  // namespace

Widget build_logo_label(Widget bar)
{
    ResourceArgs args = placed(ResourceArgs().add(XmNleftAttachment, XmATTACH_FORM));
    return createLabel(bar, "Vantrel", STOCK_LOGO, XmALIGNMENT_CENTER, args.data(), args.size());
}

// The left group is chained from the logo outwards and the right group from the form's right edge
// inwards. The order of creation matters because each button attaches to a widget that must
// already exist.
void build_command_action_bar(Widget bar)
{
    Widget left = build_logo_label(bar);
    struct LeftButton {
        ActionButton which;
        const char* name;
        int message;
        int id;
    };
    const LeftButton lefts[] = {
        {ActionButton::SetEntries, "SetEntries", msg::VNTSetEntries, MENU_APPLY},
        {ActionButton::Accept, "Accept", msg::VNTAccept, MENU_FORWARD},
        {ActionButton::Done, "Done", msg::VNTDone, MENU_DONE},
    };
    // left advances to the button just made, so the chain runs logo, SetEntries, Accept, Done,
    // each 10 pixels after the one before.
    for (const LeftButton& b : lefts) {
        left = bar_button(bar, b.name, b.message, b.id,
                          ResourceArgs()
                              .add(XmNleftAttachment, XmATTACH_WIDGET)
                              .add(XmNleftWidget, left)
                              .add(XmNleftOffset, 10));
        set_action_button(b.which, left);
    }
    // Next is built first at the right edge so that Prev can attach to it and Cancel to Prev.
    Widget next = bar_arrow(bar, "NEXT", MENU_NEXT_PAGE,
                            ResourceArgs().add(XmNrightAttachment, XmATTACH_FORM));
    set_action_button(ActionButton::Next, next);
    Widget prev = bar_arrow(
        bar, "PREV", MENU_PREVIOUS_PAGE,
        ResourceArgs().add(XmNrightAttachment, XmATTACH_WIDGET).add(XmNrightWidget, next));
    set_action_button(ActionButton::Prev, prev);
    set_action_button(ActionButton::Cancel,
                      bar_button(bar, "Cancel", msg::GENCancel, MENU_BACK,
                                 ResourceArgs()
                                     .add(XmNrightAttachment, XmATTACH_WIDGET)
                                     .add(XmNrightWidget, prev)));
}

// The button is always mapped, but while busyDepth() is not 0 the menu item and button stay as
// they were. After hide_accept_button they remain insensitive until enable_accept is called.
void show_accept_button()
{
    map(button(ActionButton::Accept));
    if (busyDepth() == 0) {
        enableMenuItem(MENU_FORWARD);
        set_sensitive(button(ActionButton::Accept));
    }
}

void hide_accept_button()
{
    hide(ActionButton::Accept);
    disableMenuItem(MENU_FORWARD);
}

// When no SetEntries button is registered, the menu item is left alone too.
void show_apply_button()
{
    if (button(ActionButton::SetEntries) == nullptr)
        return;
    show(ActionButton::SetEntries);
    enableMenuItem(MENU_APPLY);
}

void hide_apply_button()
{
    if (button(ActionButton::SetEntries) == nullptr)
        return;
    hide(ActionButton::SetEntries);
    disableMenuItem(MENU_APPLY);
}

void show_done_button()
{
    show(ActionButton::Done);
}

void hide_done_button()
{
    hide(ActionButton::Done);
}

// Cancel governs two menu items, MENU_BACK and MENU_RETURN, which are enabled and disabled
// together with it.
void show_cancel_button()
{
    if (button(ActionButton::Cancel) == nullptr)
        return;
    show(ActionButton::Cancel);
    enableMenuItem(MENU_BACK);
    enableMenuItem(MENU_RETURN);
}

void hide_cancel_button()
{
    if (button(ActionButton::Cancel) == nullptr)
        return;
    hide(ActionButton::Cancel);
    disableMenuItem(MENU_BACK);
    disableMenuItem(MENU_RETURN);
}

// Both arrows end up sensitive; making one of them inactive is left to set_next_insensitive or
// set_prev_insensitive afterwards.
void show_arrow_buttons()
{
    set_next_sensitive();
    set_prev_sensitive();
    map(button(ActionButton::Prev));
    map(button(ActionButton::Next));
}

// No menu item changes with the arrows.
void hide_arrow_buttons()
{
    hide(ActionButton::Prev);
    hide(ActionButton::Next);
}

// Unlike show_accept_button, this ignores busyDepth() and does not map the button.
void enable_accept()
{
    enableMenuItem(MENU_FORWARD);
    set_sensitive(button(ActionButton::Accept));
}

void disable_accept()
{
    disableMenuItem(MENU_FORWARD);
    set_insensitive(button(ActionButton::Accept));
}

void set_next_sensitive()
{
    set_sensitive(button(ActionButton::Next));
}

void set_next_insensitive()
{
    set_insensitive(button(ActionButton::Next));
}

void set_prev_sensitive()
{
    set_sensitive(button(ActionButton::Prev));
}

void set_prev_insensitive()
{
    set_insensitive(button(ActionButton::Prev));
}
