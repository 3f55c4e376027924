// The button bar of the graphical printer window: picture buttons from a
// button-bar row of the type's fullgui.def, each bound by its action name
// through the callback-name table, with bubble help by picture.
#include <cstring>
#include <string>
#include <sys/stat.h>

#include <Xm/BulletinB.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/Xm.h>

#include "model/fullgui_def.h"
#include "model/gengui.h"
#include "model/printer_records.h"
#include "model/status.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/privilege.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/callback_names.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

// PrinterInfo status bits that a print server's buttons need.
constexpr unsigned kResetPrinter = 0x4, kResetAdapter = 0x8, kLockPanel = 0x100;

// Maps a button picture name to the message number of its bubble help.
struct BubbleRow {
    const char* picture;
    int message;
};
const BubbleRow kBubbles[] = {
    {"chvntprt_icon", 2463},  {"resource_icon1", 2464},     {"quickup1_icon", 2465},
    {"vntprt_icon1", 2466},   {"exitup_icon", 2467},        {"lock_icon", 2468},
    {"unlock_icon", 2469},    {"reset_printer_icon", 2470}, {"reset_adapter_icon", 2471},
};

// Returns the first match; 0 means the picture gets no bubble help.
int bubble_message(const char* picture)
{
    for (const BubbleRow& row : kBubbles)
        if (std::strcmp(row.picture, picture) == 0)
            return row.message;
    return 0;
}

// A button without a picture never matches any name.
bool is_picture(const ButtonDef& b, const char* name)
{
    return b.picture && std::strcmp(b.picture, name) == 0;
}

// The menu-driven front end's program file is installed.
bool queue_tool_installed()
{
    // The file only has to exist; stat's other results are not used.
    struct stat st;
    return stat(InstalledPath("/bin", "vntprt").c_str(), &st) == 0;
}

// The status bit a print server's button needs; 0 for none.
unsigned needed_bit(const ButtonDef& b)
{
    if (is_picture(b, "lock_icon") || is_picture(b, "unlock_icon"))
        return kLockPanel;
    if (is_picture(b, "reset_adapter_icon"))
        return kResetAdapter;
    if (is_picture(b, "reset_printer_icon"))
        return kResetPrinter;
    return 0;
}

// A button is disabled if any one check fails. Example: reset_printer_icon in an adapter view
// whose features lack 0x4 is disabled. The feature bits are checked only for adapter views.
bool button_enabled(const ButtonDef& b, const PrinterNode* p)
{
    if (is_picture(b, "vntprt_icon1") && !queue_tool_installed())
        return false;
    if (b.privileged && !IsPrivileged())
        return false;
    if (is_adapter_view(p)) {
        unsigned bit = needed_bit(b);
        if (bit && !(p->info->features & bit))
            return false;
    }
    return true;
}

// The bar gets the def's position and size. When scrolled, a ScrolledWindow takes that geometry
// and the returned board inside it holds the buttons; buildButtonBar manages the board later. Both
// kinds store page+1 as userData.
Widget create_bar(Widget board, const ButtonBarDef* bar, int page)
{
    ResourceArgs args;
    args.add(XmNx, bar->x).add(XmNy, bar->y).add(XmNwidth, bar->width).add(XmNheight, bar->height);
    if (bar->scrolled) {
        args.add(XmNscrollBarDisplayPolicy, XmSTATIC).add(XmNscrollingPolicy, XmAUTOMATIC);
        Widget scrolled = XmCreateScrolledWindow(board, const_cast<char*>("BUTTON_BAR"),
                                                 args.data(), args.size());
        XtManageChild(scrolled);
        ResourceArgs inner;
        inner.add(XmNuserData, page + 1);
        return XmCreateBulletinBoard(scrolled, const_cast<char*>("BUTTON_BAR"), inner.data(),
                                     inner.size());
    }
    // The plain board has no border, margins or shadow, and it may not resize.
    args.add(XmNborderWidth, 0).add(XmNmarginWidth, 0).add(XmNmarginHeight, 0)
        .add(XmNnoResize, True).add(XmNresizePolicy, XmRESIZE_NONE).add(XmNshadowThickness, 0)
        .add(XmNuserData, page + 1);
    return XmCreateBulletinBoard(board, const_cast<char*>("BUTTON_BAR"), args.data(), args.size());
}

// The pressed and greyed pictures come from the def when it names them; otherwise they are derived
// from the face picture.
void add_button(Widget bar, const ButtonDef& b, NodePtr* row)
{
    PrinterNode* p = printer_of(row);
    const char* dir = get_icon_dir();
    int height = 0, width = 0;
    Pixmap face = picture_pixmap(bar, dir, b.picture, &height, &width);
    Pixmap armed = b.armed ? picture_pixmap(bar, dir, b.armed, nullptr, nullptr)
                           : picture_armed_pixmap(bar, dir, b.picture, nullptr, nullptr);
    Pixmap grey = b.insensitive ? picture_pixmap(bar, dir, b.insensitive, nullptr, nullptr)
                                : picture_insensitive_pixmap(bar, dir, b.picture, nullptr, nullptr);
    ResourceArgs args;
    args.add(XmNlabelType, XmPIXMAP).add(XmNx, b.x).add(XmNy, b.y);
    // The size is set only when the face picture loaded; otherwise the button keeps its default
    // size.
    if (face)
        args.add(XmNlabelPixmap, face).add(XmNwidth, width).add(XmNheight, height);
    if (armed)
        args.add(XmNarmPixmap, armed);
    if (grey)
        args.add(XmNlabelInsensitivePixmap, grey);
    bool enabled = button_enabled(b, p);
    // A disabled button is made insensitive, and it gets neither a callback nor bubble help.
    if (!enabled)
        args.add(XmNsensitive, False);
    Widget button = XmCreatePushButton(bar, const_cast<char*>("ButtonBar"), args.data(),
                                       args.size());
    XtManageChild(button);
    if (enabled) {
        // An action name with no entry in the callback-name table leaves the button without a
        // callback. The row is passed as client data, so the callback receives the NodePtr.
        if (XtCallbackProc action = find_callback_by_name(b.action))
            XtAddCallback(button, XmNactivateCallback, action, row);
    }
    // In an adapter view with no lock_entry, the lock and unlock buttons are stored in the current
    // adapter view.
    if (is_adapter_view(p) && !p->lock_entry) {
        if (AdapterViewNode* view = adapter_view_current()) {
            if (is_picture(b, "lock_icon"))
                view->lock_button = button;
            else if (is_picture(b, "unlock_icon"))
                view->unlock_button = button;
        }
    }
    if (int message = enabled ? bubble_message(b.picture) : 0)
        attach_bubble_help(button, NLSFormat(message), true);
}

}  // namespace

// Nothing is built without a def, a full-GUI node or its board. Rows without a picture are
// skipped.
void buildButtonBar(NodePtr* row, const ButtonBarDef* def, int page, bool shown)
{
    FullGuiNode* gui = get_full_gui_node(printer_of(row));
    if (!def || !gui || !gui->board)
        return;
    Widget bar = create_bar(static_cast<Widget>(gui->board), def, page);
    for (int i = 0; i < def->count; ++i)
        if (def->rows[i].picture)
            add_button(bar, def->rows[i], row);
    // A bar not shown stays unmapped until a button-bar page action maps it.
    if (!shown)
        XtSetMappedWhenManaged(bar, False);
    // Managed after all its buttons exist. For a scrolled bar this manages the inner board; the
    // ScrolledWindow was managed when it was made.
    XtManageChild(bar);
}
