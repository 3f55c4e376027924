// The supplies page of the graphical printer window (level pictures with
// bubble help, labels, separators) and the cartridge-utility button of the
// ink printers with the start of that utility.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include "model/gengui.h"
#include "model/nodes.h"
#include "model/printer_records.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/nls_names.h"
#include "xui/printwin/printwin_pages.h"
#include "xui/printwin/supplies_plan.h"
#include "xui/shell/bubble_help.h"
#include "xui/shell/child_process.h"
#include "xui/shell/pictures.h"
#include "xui/shell/resource_args.h"

namespace {

// Turns the supplies plan into Motif widgets on a printer window page, and for the ink model
// classes adds a pixmap push button that launches the external cartridge utility.
// buildSuppliesPage asks plan_supplies_page for the widget list and creates each entry in list
// order, placing form labels inside the most recently created framed form. Pictures and the button
// load their pixmaps through the picture helpers and use XmUNSPECIFIED_PIXMAP for any that fail to
// load. Each widget gets its own copy of its bubble text, released by a destroy callback. The
// button's callback receives the printer node pointer and looks the record up again on every
// press.
constexpr int kPictureSizeDir = 20;
// The cartridge utility is a program of the product outside this system,
// always at this path (no install-root prefix).
constexpr const char* kCartridgeUtility = "/usr/corvane/bin/qv_ht.X";

// True only for model classes 13 and 14; addCartridgeButton returns early for any other class.
bool ink_class(int model_class)
{
    return model_class == 13 || model_class == 14;
}

// Destroy callback paired with add_bubble: it frees the strdup'd bubble text only when the widget
// itself is destroyed.
void free_text(Widget, XtPointer text, XtPointer)
{
    std::free(text);
}

// Bubble help with a copy of text, freed with the widget.
void add_bubble(Widget widget, const std::string& text, EventMask mask)
{
    // The event handler keeps only a raw pointer, so it needs its own copy; if strdup fails the
    // widget gets no bubble and nothing is allocated.
    char* copy = strdup(text.c_str());
    if (!copy)
        return;
    XtAddEventHandler(widget, mask, False, showBubbleHelp, copy);
    XtAddCallback(widget, XmNdestroyCallback, free_text, copy);
}

// A zero pixmap means the picture could not be loaded; it is passed on as XmUNSPECIFIED_PIXMAP
// instead.
Pixmap or_unspecified(Pixmap p)
{
    return p ? p : XmUNSPECIFIED_PIXMAP;
}

Widget level_picture(Widget page, const SupplyWidget& w)
{
    // Level pictures always come from the size-20 picture directory; w.text is the name the plan
    // chose, such as toner_3 or tonerc_b_7.
    const char* dir = picture_size_directory(kPictureSizeDir);
    Pixmap face = picture_pixmap(page, dir, w.text.c_str(), nullptr, nullptr);
    Pixmap grey = picture_insensitive_pixmap(page, dir, w.text.c_str(), nullptr, nullptr);
    ResourceArgs args;
    args.add(XmNx, w.x).add(XmNy, w.y).add(XmNlabelType, XmPIXMAP)
        .add(XmNlabelPixmap, or_unspecified(face))
        .add(XmNlabelInsensitivePixmap, or_unspecified(grey)).add(XmNshadowThickness, 0)
        .add(XmNborderWidth, 0).add(XmNmarginWidth, 0).add(XmNmarginHeight, 0);
    Widget label = XmCreateLabel(page, const_cast<char*>("LOGO"), args.data(), args.size());
    XtManageChild(label);
    // Level pictures keep their bubble while pressed: enter and leave only.
    if (!w.bubble.empty())
        add_bubble(label, w.bubble, EnterWindowMask | LeaveWindowMask);
    return label;
}

// A label showing its own name, the text.
Widget text_label(Widget parent, const SupplyWidget& w)
{
    ResourceArgs args;
    args.add(XmNx, w.x).add(XmNy, w.y);
    Widget label = XmCreateLabel(parent, const_cast<char*>(w.text.c_str()), args.data(),
                                 args.size());
    XtManageChild(label);
    return label;
}

Widget separator(Widget page, const SupplyWidget& w)
{
    ResourceArgs args;
    args.add(XmNx, w.x).add(XmNy, w.y);
    // Vertical separators take only w.height and horizontal ones only w.width; the other dimension
    // is left to Motif.
    if (w.kind == SupplyWidget::VSeparator)
        args.add(XmNorientation, XmVERTICAL).add(XmNheight, w.height);
    else
        args.add(XmNorientation, XmHORIZONTAL).add(XmNwidth, w.width);
    Widget sep = XmCreateSeparator(page, const_cast<char*>("ffs"), args.data(), args.size());
    XtManageChild(sep);
    return sep;
}

// An etched frame of the plan's size; buildSuppliesPage parents every later FormLabel on it until
// another Form entry arrives.
Widget framed_form(Widget page, const SupplyWidget& w)
{
    ResourceArgs args;
    args.add(XmNx, w.x).add(XmNy, w.y).add(XmNwidth, w.width).add(XmNheight, w.height)
        .add(XmNshadowThickness, 1).add(XmNshadowType, XmSHADOW_ETCHED_OUT)
        .add(XmNborderWidth, 1);
    Widget form = XmCreateForm(page, const_cast<char*>("ff"), args.data(), args.size());
    XtManageChild(form);
    return form;
}

PrinterNode* printer_record(NodePtr* printer)
{
    // Null unless the node resolves to a printer that also has an info record, because every
    // caller goes on to read p->info.
    PrinterNode* p = printer_of(printer);
    return p && p->info ? p : nullptr;
}

// The cartridge button's activate callback: starts qv_ht.X for the printer
// without waiting for it.
void startCartridgeUtility(Widget, XtPointer client_data, XtPointer)
{
    // The printer is resolved at press time, so a record that has lost its info makes the press do
    // nothing.
    PrinterNode* p = printer_record(static_cast<NodePtr*>(client_data));
    if (!p)
        return;
    // With no display name the utility is still started, with an empty -display argument.
    const char* display = GetDisplayName() ? GetDisplayName() : "";
    const char* host = printer_host_bytes(p);
    // A one-character C string holding the port character; a zero port character gives an empty -p
    // argument.
    char port[2] = {get_port_char(&p->info->address), '\0'};
    // Class 13 selects TESRA_COLOR_40; every other class, which after the ink_class check at
    // creation is 14, selects TESRA_COLOR_45.
    const char* type = p->info->model_class == 13 ? "TESRA_COLOR_40" : "TESRA_COLOR_45";
    // Program path first, then -display, -h, -p and -t pairs; the child is not waited for, and
    // only a NotExecuted result is reported on stderr.
    std::vector<std::string> argv = {kCartridgeUtility, "-display", display, "-h", host,
                                     "-p", port, "-t", type};
    // A failed fork has said so itself.
    if (start_program(argv) == StartResult::NotExecuted)
        std::fprintf(stderr, "%s -display %s -h %s -p %s was unable to execl.\n",
                     kCartridgeUtility, display, get_printer_host(p).terminal().c_str(),
                     port[0] ? std::string(1, ShownChar(port[0]).value()).c_str() : "");
}

}  // namespace

void buildSuppliesPage(Widget page, NodePtr* printer)
{
    PrinterNode* p = printer_record(printer);
    if (!page || !p)
        return;
    // The Full GUI child node, possibly null, is what the plan uses to name ink supplies in their
    // bubbles.
    NodePtr* full_gui = find_named_node(p->children, "Full GUI");
    // FormLabel entries go into the latest form created; a FormLabel that comes before any form
    // falls back to the page.
    Widget form = nullptr;
    for (const SupplyWidget& w : plan_supplies_page(p->info->model_class, p->number, full_gui)) {
        switch (w.kind) {
        case SupplyWidget::HSeparator:
        case SupplyWidget::VSeparator:
            separator(page, w);
            break;
        case SupplyWidget::Form:
            form = framed_form(page, w);
            break;
        case SupplyWidget::FormLabel:
            text_label(form ? form : page, w);
            break;
        case SupplyWidget::Label:
            text_label(page, w);
            break;
        case SupplyWidget::Picture:
            level_picture(page, w);
            break;
        }
    }
}

void addCartridgeButton(Widget board, int model_class, NodePtr* printer)
{
    PrinterNode* p = printer_record(printer);
    // The model_class argument decides, not p->info->model_class, so the caller's class must match
    // the printer.
    if (!board || !p || !ink_class(model_class))
        return;
    // With no type directory all three pixmaps stay 0 and become unspecified.
    const char* dir = get_printer_type_dir(uint16_t(model_class));
    Pixmap face = 0, armed = 0, grey = 0;
    if (dir) {
        face = picture_pixmap(board, dir, "cart1", nullptr, nullptr);
        armed = picture_armed_pixmap(board, dir, "cart1", nullptr, nullptr);
        grey = picture_insensitive_pixmap(board, dir, "cart1", nullptr, nullptr);
    }
    ResourceArgs args;
    args.add(XmNx, 312).add(XmNy, 420).add(XmNwidth, 55).add(XmNheight, 55)
        .add(XmNlabelType, XmPIXMAP).add(XmNlabelPixmap, or_unspecified(face))
        .add(XmNarmPixmap, or_unspecified(armed))
        .add(XmNlabelInsensitivePixmap, or_unspecified(grey));
    Widget button = XmCreatePushButton(board, const_cast<char*>("TonerHead"), args.data(),
                                       args.size());
    // The raw NodePtr is the client data, so startCartridgeUtility resolves the printer afresh on
    // each press.
    XtAddCallback(button, XmNactivateCallback, startCartridgeUtility, printer);
    char* text = NLSFormat(msg::HLPVantrelCartridgeUtility);
    // add_bubble copies the text, so freeing it just below is fine; ButtonPressMask is added here,
    // unlike the enter-and-leave mask of level pictures.
    add_bubble(button, text ? text : "", EnterWindowMask | LeaveWindowMask | ButtonPressMask);
    NLSFree(text);
    XtManageChild(button);
}
