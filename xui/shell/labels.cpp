// createLabel and setLabelText.
#include "xui/shell/labels.h"

#include <Xm/Label.h>

#include "xui/shell/compound_string.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

Widget createLabel(Widget parent, const char* text, int slot, unsigned char alignment, Arg* args,
                   Cardinal n)
{
    // ResourceArgs holds the caller's n arguments and appends the label's own.
    ResourceArgs all(args, n);
    XmString string = nullptr;
    // Slot 0 means no picture. A picture reported as XmUNSPECIFIED_PIXMAP also falls back to the
    // text.
    Pixmap picture = slot != 0 ? stock_picture_pixmap(slot) : 0;
    if (picture != 0 && picture != XmUNSPECIFIED_PIXMAP) {
        all.add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, picture);
    } else {
        string = make_compound_string(text != nullptr && *text != '\0' ? text : " ");
        all.add(XmNlabelString, string).add(XmNalignment, alignment);
    }
    Widget label = XmCreateLabel(parent, const_cast<char*>(""), all.data(), all.size());
    XtManageChild(label);
    // The string is freed once the label has been created with it.
    if (string != nullptr)
        XmStringFree(string);
    return label;
}

void setLabelText(Widget label, XmString string)
{
    if (label == nullptr)
        return;
    // Motif hands back a copy of the label string here. It is freed after the new one is set, and
    // the caller's string is left alone.
    XmString old = nullptr;
    XtVaGetValues(label, XmNlabelString, &old, nullptr);
    XtVaSetValues(label, XmNlabelString, string, nullptr);
    if (old != nullptr)
        XmStringFree(old);
}
