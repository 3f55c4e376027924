// Building menus from MenuItemSpec tables.
#include "xui/printer/menu_build.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <Xm/CascadeBG.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "runtime/trace_file.h"
#include "xui/printer/menu_dispatch.h"
#include "xui/printer/menu_registry.h"
#include "xui/printer/menu_tables.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resource_args.h"

namespace {

// Packs a row id or list index into the XtPointer used for userData and callback client data;
// menuDispatch, dropMenuDialog and select_list_item turn it back into an int with the reverse
// cast.
XtPointer as_data(intptr_t value)
{
    return reinterpret_cast<XtPointer>(value);
}

// True only when stat succeeds on the name under the installed /bin directory; any failure, not
// just a missing file, counts as absent and leaves the item insensitive.
bool program_file_exists(const char* name)
{
    struct stat st;
    return stat(InstalledPath("/bin", name).c_str(), &st) == 0;
}

// Label and mnemonic of a row: the formatted label as a compound string,
// the first character of the mnemonic message (0 for none).
struct RowText {
    XmString label;
    KeySym mnemonic;
};

// The label is returned as a compound string the caller must free with XmStringFree. The mnemonic
// is the first byte of the formatted mnemonic message, read as unsigned char so a byte above 127
// does not become a negative KeySym; it stays NoSymbol for MENU_NO_MNEMONIC or a null or empty
// message.
RowText row_text(int label, int mnemonic)
{
    char* text = NLSFormat(label);
    RowText r{make_compound_string(text), NoSymbol};
    NLSFree(text);
    if (mnemonic != MENU_NO_MNEMONIC) {
        char* m = NLSFormat(mnemonic);
        if (m != nullptr && m[0] != '\0')
            r.mnemonic = static_cast<unsigned char>(m[0]);
        NLSFree(m);
    }
    return r;
}

// With "-debug": what each item became, for the developer and the tests.
void trace_row(const char* what, const char* name, int id, bool sensitive)
{
    TraceLine("menu %s %s %d: %s\n", what, name, id, sensitive ? "sensitive" : "insensitive");
}

// Sensitivity is decided once, here; later changes go through the registry. The row id is both
// userData and the activate client data, so menuDispatch receives it. Every item writes its slot,
// and non-MENU_REGISTER rows write null. When several rows share an id, the row built last decides
// the slot: Clear (6) is in both the main Edit menu and the message-window popup.
void build_item(Widget menu, const MenuItemSpec& row, bool in_pulldown)
{
    RowText t = row_text(row.label, row.mnemonic);
    bool sensitive = menu_item_sensitive(row, in_pulldown);
    trace_row("item", row.name, row.id, sensitive);
    Widget item = XtVaCreateManagedWidget(
        row.name, xmPushButtonGadgetClass, menu, XmNsensitive, sensitive ? True : False,
        XmNlabelString, t.label,
        XmNmnemonic, t.mnemonic, XmNuserData, as_data(row.id), nullptr);
    XmStringFree(t.label);
    XtAddCallback(item, XmNactivateCallback, menuDispatch, as_data(row.id));
    registerMenuWidget(row.id, row.registry == MENU_REGISTER ? item : nullptr);
}

// A title row becomes a plain label gadget. It has no callback and no registry slot, and its
// userData is 0, as for separators and cascades.
void build_title(Widget menu, const MenuItemSpec& row)
{
    RowText t = row_text(row.label, row.mnemonic);
    XtVaCreateManagedWidget(row.name, xmLabelGadgetClass, menu, XmNlabelString, t.label,
                            XmNmnemonic, t.mnemonic, XmNuserData, as_data(0), nullptr);
    XmStringFree(t.label);
}

// Walks rows until the END row, the one with a null name. Cascade rows recurse through
// buildPulldown, so tables nest to any depth, and their items are always judged with in_pulldown
// true. A row of unknown kind puts an error in the message window and is skipped; the rest of the
// table is still built.
void fill_menu(Widget menu, const MenuItemSpec* table, bool in_pulldown)
{
    for (const MenuItemSpec* row = table; row->name != nullptr; ++row) {
        switch (row->kind) {
        case MENU_ROW_ITEM: build_item(menu, *row, in_pulldown); break;
        case MENU_ROW_SEPARATOR:
            XtVaCreateManagedWidget("sep", xmSeparatorGadgetClass, menu, XmNuserData, as_data(0),
                                    nullptr);
            break;
        case MENU_ROW_CASCADE:
            buildPulldown(menu, row->name, row->label, row->mnemonic, row->submenu,
                          row->privileged);
            break;
        case MENU_ROW_TITLE: build_title(menu, *row); break;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Error: Unknown menubar type: %d.\n", row->kind);
            append_message(text);
            break;
        }
        }
    }
}

}  // namespace

// The base rule: a row is usable if it is not privileged or the user is. Outside a pulldown that
// is the answer. Inside one, four labels replace the rule entirely, whatever the row's flag.
// Example: Queue (id 48, privileged 0) in the Manage pulldown is insensitive for an unprivileged
// user even when vntprt exists. For QVpnp, the real user id must be 0 instead of the user being
// privileged.
bool menu_item_sensitive(const MenuItemSpec& row, bool in_pulldown)
{
    bool privileged = IsPrivileged() != 0;
    bool sensitive = !row.privileged || privileged;
    if (!in_pulldown)
        return sensitive;
    switch (row.label) {
    case msg::QVQueueVntprt: return program_file_exists("vntprt") && privileged;
    case msg::QVAction: return program_file_exists("qv_action") && privileged;
    case msg::QVpnp: return program_file_exists("qv_pnp") && getuid() == 0;
    case msg::QVlanscout: return program_file_exists("qv_nps") && privileged;
    default: return sensitive;
    }
}

// Every row becomes a cascade through buildPulldown; the row kind is not looked at. Only a
// non-empty table sets the help widget: if the first row is END, no cascade is made and no help
// widget is set. The bar is returned unmanaged.
Widget buildMenuBar(Widget form, const MenuItemSpec* table)
{
    ResourceArgs args;
    args.add(XmNtopAttachment, XmATTACH_FORM)
        .add(XmNleftAttachment, XmATTACH_FORM)
        .add(XmNrightAttachment, XmATTACH_FORM);
    Widget bar = XmCreateMenuBar(form, const_cast<char*>("menuBar"), args.data(), args.size());
    Widget last = nullptr;
    for (const MenuItemSpec* row = table; row->name != nullptr; ++row)
        last = buildPulldown(bar, row->name, row->label, row->mnemonic, row->submenu,
                             row->privileged);
    if (last != nullptr)
        XtVaSetValues(bar, XmNmenuHelpWidget, last, nullptr);
    return bar;
}

// Rows here are judged with in_pulldown false, so the program-file checks apply only to items
// reached through cascades.
Widget buildPopupMenu(Widget parent, const MenuItemSpec* table)
{
    Widget popup = XmCreatePopupMenu(parent, const_cast<char*>("menuPopup"), nullptr, 0);
    fill_menu(popup, table, false);
    return popup;
}

// The pulldown is filled before its cascade exists. The cascade's sensitivity follows only its own
// privileged flag, never its items. A null submenu gives an empty pulldown. The trace shows id 0
// because cascades carry no MenuButtonId.
Widget buildPulldown(Widget parent, const char* name, int label, int mnemonic,
                     const MenuItemSpec* submenu, unsigned char privileged)
{
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("pulldown"), nullptr, 0);
    if (submenu != nullptr)
        fill_menu(pulldown, submenu, true);
    RowText t = row_text(label, mnemonic);
    bool sensitive = !privileged || IsPrivileged() != 0;
    trace_row("cascade", name, 0, sensitive);
    Widget cascade = XtVaCreateManagedWidget(
        name, xmCascadeButtonGadgetClass, parent, XmNsubMenuId, pulldown, XmNlabelString, t.label,
        XmNmnemonic, t.mnemonic, XmNsensitive, sensitive ? True : False, XmNuserData, as_data(0),
        nullptr);
    XmStringFree(t.label);
    return cascade;
}

// The entry's userData is its index from buildOptionMenu, so the list's current selection follows
// the last entry activated.
void select_list_item(Widget widget, XtPointer list, XtPointer)
{
    XtPointer position = nullptr;
    XtVaGetValues(widget, XmNuserData, &position, nullptr);
    static_cast<ListNode*>(list)->current = static_cast<int>(reinterpret_cast<intptr_t>(position));
}

// The same args go to the pulldown and to the option menu, whose own label is a blank. The entry
// whose index equals list->current becomes the menu history, the choice first shown. If current is
// outside 0 to no_of_items − 1, no history is set. Unlike the menu bar, the option menu is managed
// here.
Widget buildOptionMenu(Widget parent, ListNode* list, Arg* args, Cardinal n)
{
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("optionMenu"), args, n);
    CompoundString blank(" ");
    ResourceArgs all(args, n);
    all.add(XmNlabelString, static_cast<XmString>(blank)).add(XmNsubMenuId, pulldown);
    Widget option =
        XmCreateOptionMenu(parent, const_cast<char*>("optionMenu"), all.data(), all.size());
    Widget current = nullptr;
    for (int i = 0; i < list->no_of_items; i++) {
        ListItem& item = list->items[i];
        // The resolved text is written back into the list item, so the list keeps it after the
        // menu is built.
        item.label = NLSResolve(item.label, 1);
        CompoundString text(item.label);
        Widget entry = XtVaCreateManagedWidget("", xmPushButtonGadgetClass, pulldown,
                                               XmNlabelString, static_cast<XmString>(text),
                                               XmNuserData, as_data(i), nullptr);
        XtAddCallback(entry, XmNactivateCallback, select_list_item, list);
        if (i == list->current)
            current = entry;
    }
    if (current != nullptr)
        XtVaSetValues(option, XmNmenuHistory, current, nullptr);
    XtManageChild(option);
    return option;
}
