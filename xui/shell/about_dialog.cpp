// The About dialog: an information dialog with the about text and a single
// OK button, made on first use and shown again unchanged; modeless.
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "runtime/nls.h"
#include "runtime/startup_state.h"
#include "xui/printer/menu_actions.h"
#include "xui/shell/compound_string.h"

namespace {

// Made on the first call and kept from then on, so the about text and the OK label are read and
// set only once.
Widget aboutDialog = nullptr;

// The child is looked up first, so a box without that child is skipped.
void unmanage(Widget box, unsigned char child)
{
    if (Widget w = XmMessageBoxGetChild(box, child))
        XtUnmanageChild(w);
}

}  // namespace

void show_about_dialog(Widget parent)
{
    if (aboutDialog == nullptr) {
        CompoundString text(GetAboutString());
        CompoundString ok(NLSText(msg::GENOk));
        aboutDialog = XmCreateInformationDialog(parent, const_cast<char*>("aboutDialog"), nullptr,
                                                0);
        XtVaSetValues(aboutDialog, XmNmessageAlignment, XmALIGNMENT_CENTER, XmNmessageString,
                      static_cast<XmString>(text), XmNokLabelString, static_cast<XmString>(ok),
                      nullptr);
        unmanage(aboutDialog, XmDIALOG_HELP_BUTTON);
    }
    // The blank title, the modeless style and the hidden Cancel button are applied on every call,
    // unlike the text and Help button handled at creation.
    CompoundString title(" ");
    XtVaSetValues(aboutDialog, XmNdialogTitle, static_cast<XmString>(title), XmNdialogStyle,
                  XmDIALOG_MODELESS, nullptr);
    unmanage(aboutDialog, XmDIALOG_CANCEL_BUTTON);
    XtManageChild(aboutDialog);
    // Popping up the dialog's shell with no grab leaves the other windows taking input.
    XtPopup(XtParent(aboutDialog), XtGrabNone);
}
