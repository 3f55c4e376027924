// The printer-selection dialogs of the menu bar: one selection dialog per
// MenuButtonId listing the managed printers (one dialog open per id, held
// in the menu registry), the small forms under the list, and the actions
// performed on OK for the chosen printers.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <Xm/DialogS.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MwmUtil.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include "client/qvapi.h"
#include "engine/server_link.h"
#include "model/help_topics.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/printer_selection.h"
#include "runtime/file_utils.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/privilege.h"
#include "runtime/settings.h"
#include "xui/printer/menu_actions.h"
#include "xui/printer/menu_registry.h"
#include "xui/printer/printer_actions.h"
#include "xui/printer/printer_rows.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/selection_dialogs.h"
#include "xui/printer/selection_variants.h"
#include "xui/shell/browser.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/drawn_text.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resource_args.h"

namespace {

// Row table and selection of a variant; Refresh Printers and the web page
// chooser share one pair, Only these Printers and Save Printer View
// another. Sized to the list, never past it.
struct Tables {
    std::vector<uint32_t> rows;
    std::vector<unsigned> selection{0};
};
std::map<int, Tables> tables;

Tables& tables_of(int id)
{
    if (id == 54)
        id = 24;
    if (id == 59)
        id = 31;
    return tables[id];
}

// The form values, each replaced by its field's text as it changes.
struct Slots {
    std::string hostPort, addRead, addWrite, commRead, commWrite, name;
} slots;

void reset_slots()
{
    slots = Slots{};
    slots.addRead = slots.addWrite = runtime_defaults::kDefaultCommunity;
    slots.commRead = slots.commWrite = runtime_defaults::kDefaultCommunity;
}

XtPointer as_data(intptr_t v)
{
    return reinterpret_cast<XtPointer>(v);
}

int id_of(XtPointer data)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(data));
}

// ---- form fields ------------------------------------------------------------

// A field's slot and whether it shows its text as asterisks.
struct FieldData {
    std::string* slot;
    bool masked;
    bool checked;
};
std::map<Widget, FieldData> fields;

void forget_field(Widget w, XtPointer, XtPointer)
{
    fields.erase(w);
}

// Refuses a typed or pasted character that the field does not take; keeps
// a masked field's real text in its slot and shows asterisks.
void verify_entry(Widget w, XtPointer, XtPointer call)
{
    auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call);
    auto it = fields.find(w);
    if (it == fields.end() || !cb->text)
        return;
    FieldData& f = it->second;
    std::string typed(cb->text->ptr ? cb->text->ptr : "", size_t(std::max(0, cb->text->length)));
    if (f.checked)
        for (char c : typed)
            if (!entry_char_allowed(static_cast<unsigned char>(c))) {
                NLSShow(msg::VNTInvalidChar, MESSAGE_INFO, "", nullptr, ShownChar(c));
                cb->doit = False;
                return;
            }
    if (!f.masked)
        return;
    std::string& value = *f.slot;
    size_t start = std::min(size_t(cb->startPos), value.size());
    size_t end = std::min(size_t(cb->endPos), value.size());
    value = value.substr(0, start) + typed + value.substr(end);
    for (int i = 0; i < cb->text->length; ++i)
        cb->text->ptr[i] = '*';
}

void keep_value(Widget w, XtPointer, XtPointer)
{
    auto it = fields.find(w);
    if (it == fields.end() || it->second.masked)
        return;
    char* text = XmTextFieldGetString(w);
    *it->second.slot = text ? text : "";
    XtFree(text);
}

void add_field(Widget form, int label, std::string* slot, int max, bool checked, bool masked)
{
    std::string text = NLSString(label);
    CompoundString s(text.c_str());
    XtVaCreateManagedWidget("LabelField", xmLabelWidgetClass, form, XmNlabelString,
                            static_cast<XmString>(s), XmNalignment, XmALIGNMENT_BEGINNING,
                            nullptr);
    Widget field = XtVaCreateManagedWidget("TextField", xmTextFieldWidgetClass, form,
                                           XmNmaxLength, max, nullptr);
    fields[field] = FieldData{slot, masked, checked};
    XtAddCallback(field, XmNdestroyCallback, forget_field, nullptr);
    XtAddCallback(field, XmNmodifyVerifyCallback, verify_entry, nullptr);
    XtAddCallback(field, XmNvalueChangedCallback, keep_value, nullptr);
    if (!slot->empty()) {
        std::string shown = *slot;
        if (masked) {
            // The masked text is typed into the slot again as the field
            // takes it.
            slot->clear();
        }
        XmTextFieldSetString(field, const_cast<char*>(shown.c_str()));
    }
}

void build_form(Widget dialog, SelectionForm form)
{
    if (form == SelectionForm::NoForm)
        return;
    const char* name = form == SelectionForm::AddPrinter || form == SelectionForm::Community
                           ? "CommunityForm"
                           : "PrinterNameForm";
    Widget box = XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, dialog, XmNmarginWidth, 0,
                                         XmNmarginHeight, 0, nullptr);
    // Communities show in the clear to privileged users only.
    bool mask = IsPrivileged() == 0;
    switch (form) {
    case SelectionForm::AddPrinter:
        add_field(box, msg::QVHostPortEntryLabel, &slots.hostPort, 255, true, false);
        add_field(box, msg::QVReadAdapterComm, &slots.addRead, 80, false, mask);
        add_field(box, msg::QVWriteAdapterComm, &slots.addWrite, 80, false, mask);
        break;
    case SelectionForm::PrinterName:
        add_field(box, msg::QVNewPrinterNameLabel, &slots.name, 80, true, false);
        break;
    case SelectionForm::SaveView:
        add_field(box, msg::QVSavePrtViewFileNameLabel, &slots.name, 80, true, false);
        break;
    case SelectionForm::Community:
        add_field(box, msg::QVReadAdapterComm, &slots.commRead, 80, false, mask);
        add_field(box, msg::QVWriteAdapterComm, &slots.commWrite, 80, false, mask);
        break;
    default: break;
    }
}

// ---- the actions on OK --------------------------------------------------------

void add_printer_ok()
{
    if (!slots.hostPort.empty() && !slots.addRead.empty() && !slots.addWrite.empty()) {
        NodePtr* known = addPrinter(slots.hostPort.c_str(), slots.addRead.c_str(),
                                    slots.addWrite.c_str(), nullptr);
        // The message names the host as typed, without its ":port".
        std::string host = slots.hostPort.substr(0, slots.hostPort.find(':'));
        if (const PrinterNode* p = printer_of(known))
            NLSShow(msg::GENCantAddSecondTime, MESSAGE_INFO, "CAST", nullptr,
                    OutsideText(host).terminal(),
                    ShownChar(p->info ? get_port_char(&p->info->address) : '1'));
    }
    slots.hostPort.clear();
    slots.addRead.clear();
    slots.addWrite.clear();
}

// A change-printer request for each chosen printer: a new name (16) or new
// communities (18).
void change_printers(int id, const std::vector<unsigned>& chosen)
{
    for (unsigned number : chosen) {
        PrinterNode* p = find_printer_by_number(number, allPrinters());
        if (!p || !p->info) {
            std::printf("No PHNP. %d %s\n", __LINE__, "selection_dialogs");
            continue;
        }
        if (id == 16) {
            qv_change_printer(&p->info->address, slots.name.c_str(), get_read_community(p).bytes(),
                              get_write_community(p).bytes(), qvCallback, intptr_t(number));
            request_row_rename(number);
        } else {
            qv_change_printer(&p->info->address, printer_label_bytes(p), slots.commRead.c_str(),
                              slots.commWrite.c_str(), qvCallback, intptr_t(number));
        }
    }
}

void selection_ok(Widget, XtPointer data, XtPointer)
{
    int id = id_of(data);
    Tables& t = tables_of(id);
    std::vector<unsigned> chosen(t.selection.begin() + 1,
                                 t.selection.begin() + 1 + t.selection[0]);
    if (!menu_id_allowed(id)) {
        NLSShow(msg::GENXNotPrivileged, MESSAGE_INFO, "CAST", nullptr);
        t.selection = {0};
        return;
    }
    switch (id) {
    case 12: add_printer_ok(); break;
    case 14:
        if (printerListDrawn())
            for (unsigned n : chosen)
                confirmPrinterAction(13, n);
        break;
    case 16:
        if (!slots.name.empty())
            change_printers(16, chosen);
        slots.name.clear();
        break;
    case 18:
        if (!slots.commRead.empty() && !slots.commWrite.empty())
            change_printers(18, chosen);
        slots.commRead.clear();
        slots.commWrite.clear();
        break;
    case 24:
        request_row_refresh_set(t.selection.data());
        for (unsigned n : chosen)
            confirmPrinterAction(23, n);
        break;
    case 31: apply_printer_selection(t.selection.data()); break;
    // The windows (26, 28, 30) and the questions (33 to 39): the popup
    // menu's action of the id below, for each chosen printer.
    case 26:
    case 28:
    case 30:
    case 33:
    case 35:
    case 37:
    case 39:
        for (unsigned n : chosen)
            confirmPrinterAction(id - 1, n);
        break;
    case 59: save_printer_view(t.selection.data(), slots.name.c_str(), DecidedServerHost()); break;
    default: break;
    }
    t.selection = {0};
}

// OK of the web page chooser: the first chosen printer's home page in the
// browser.
void browser_ok(Widget, XtPointer, XtPointer)
{
    Tables& t = tables_of(54);
    if (t.selection[0] == 0) {
        NLSShow(msg::QVNoPrinterSelectionForBrowser, MESSAGE_INFO, "CAST", nullptr);
        return;
    }
    PrinterNode* p = find_printer_by_number(t.selection[1], allPrinters());
    if (!p) {
        NLSShow(msg::QVNoPrinterInfo, MESSAGE_INFO, "CAST", nullptr);
        return;
    }
    t.selection = {0};
    // A host name that no longer resolves has no page to open.
    const char* address = host_to_dotted_address(printer_host_bytes(p));
    if (!address) {
        NLSShow(msg::QVWEBUnknownHost, MESSAGE_INFO, "CAST", nullptr);
        return;
    }
    launchBrowser(address);
}

// Whether the printer's print server runs an HTTP server; says why not.
bool printerHasWebServer(uint32_t number)
{
    int refusal = web_server_refusal(find_printer_by_number(number, allPrinters()));
    if (refusal != 0)
        NLSShow(refusal, MESSAGE_INFO, "CAST", nullptr);
    return refusal == 0;
}

void selection_help(Widget, XtPointer data, XtPointer)
{
    if (const SelectionVariant* v = selection_variant(id_of(data)))
        show_help_topic(DEFAULT_HELP_FILE, v->help);
}

void record_selection(Widget list, XtPointer data, XtPointer call)
{
    int id = id_of(data);
    Tables& t = tables_of(id);
    if (id == 54) {
        // Only a printer with a web server can be chosen; the recorded
        // choice stays as it was otherwise.
        auto* cb = static_cast<XmListCallbackStruct*>(call);
        int row = cb ? cb->item_position - 1 : -1;
        bool usable = row >= 0 && size_t(row) < t.rows.size() &&
                      printerHasWebServer(t.rows[size_t(row)]);
        if (Widget dialog = menuWidget(id))
            XtSetSensitive(XmSelectionBoxGetChild(dialog, XmDIALOG_OK_BUTTON), usable);
        if (!usable)
            return;
    }
    int* positions = nullptr;
    int count = 0;
    if (!XmListGetSelectedPos(list, &positions, &count))
        count = 0;
    t.selection.assign(1, unsigned(count));
    for (int i = 0; i < count; ++i) {
        int row = positions[i] - 1;
        if (row >= 0 && size_t(row) < t.rows.size())
            t.selection.push_back(t.rows[size_t(row)]);
        else
            --t.selection[0];
    }
    XtFree(reinterpret_cast<char*>(positions));
}

// The dialog's shell popped down (OK or Cancel): the dialog and its shell go.
void dialog_gone(Widget shell, XtPointer data, XtPointer call)
{
    dropMenuDialog(shell, data, call);
    XtDestroyWidget(shell);
}

void fill_list(Widget list, const SelectionVariant& v, Tables& t)
{
    NodeList* printers = v.shown_only ? shownPrinters() : allPrinters();
    t.rows.clear();
    for (const SelectionRow& row : selection_rows(v, printers)) {
        t.rows.push_back(row.number);
        // The name is a paragraph of its own: a right-to-left name reads
        // right to left without moving the port before it.
        size_t end = row.name_at + row.name_size;
        XmString item =
            drawn_line(list, {LinePiece{row.text.substr(0, row.name_at)},
                              LinePiece{row.text.substr(row.name_at, row.name_size), -1, 0, true},
                              LinePiece{row.text.substr(end)}});
        XmListAddItemUnselected(list, item, 0);
        XmStringFree(item);
    }
}

unsigned char policy_of(SelectionChoice choice)
{
    switch (choice) {
    case SelectionChoice::One: return XmSINGLE_SELECT;
    case SelectionChoice::SeveralIfPrivileged:
        return IsPrivileged() ? XmEXTENDED_SELECT : XmSINGLE_SELECT;
    default: return XmEXTENDED_SELECT;
    }
}

Widget create_dialog(const SelectionVariant& v)
{
    std::string title = NLSString(v.title);
    CompoundString ok(NLSString(msg::GENOk).c_str());
    CompoundString cancel(NLSString(msg::GENCancel).c_str());
    CompoundString help(NLSString(msg::GENHelp).c_str());
    CompoundString label(NLSString(v.label).c_str());
    ResourceArgs args;
    args.add(XmNokLabelString, static_cast<XmString>(ok))
        .add(XmNcancelLabelString, static_cast<XmString>(cancel))
        .add(XmNhelpLabelString, static_cast<XmString>(help))
        .add(XmNlistLabelString, static_cast<XmString>(label))
        .add(XmNuserData, as_data(v.id))
        .add(XmNkeyboardFocusPolicy, XmEXPLICIT)
        .add(XmNnavigationType, XmTAB_GROUP)
        .add(XmNtextColumns, 1)
        .add(XmNchildPlacement, XmPLACE_BELOW_SELECTION)
        .add(XmNtitle, title.c_str())
        .add(XmNmwmFunctions, MWM_FUNC_RESIZE | MWM_FUNC_MOVE)
        .add(XmNmwmDecorations, MWM_DECOR_BORDER | MWM_DECOR_RESIZEH | MWM_DECOR_TITLE);
    return XmCreateSelectionDialog(get_scrolled_window(), const_cast<char*>("printerSelection"),
                                   args.data(), args.size());
}

}  // namespace

void openPrinterSelection(int id)
{
    const SelectionVariant* v = selection_variant(id);
    if (!v)
        return;
    if (Widget open = menuWidget(id)) {
        XtManageChild(open);
        XtPopup(XtParent(open), XtGrabNone);
        if (XtIsRealized(XtParent(open)))
            XRaiseWindow(XtDisplay(open), XtWindow(XtParent(open)));
        return;
    }
    if (!menu_id_allowed(id)) {
        NLSShow(msg::GENXNotPrivileged, MESSAGE_INFO, "CAST", nullptr);
        return;
    }
    Tables& t = tables_of(id);
    Widget dialog = create_dialog(*v);
    Widget list = XmSelectionBoxGetChild(dialog, XmDIALOG_LIST);
    fill_list(list, *v, t);
    if (v->choice == SelectionChoice::NoChoice) {
        XtSetSensitive(list, False);
    } else {
        XtVaSetValues(list, XmNselectionPolicy, policy_of(v->choice), nullptr);
        const char* reason = policy_of(v->choice) == XmSINGLE_SELECT
                                    ? XmNsingleSelectionCallback
                                    : XmNextendedSelectionCallback;
        XtAddCallback(list, reason, record_selection, as_data(id));
        // Return in the list is the dialog's OK, as everywhere else in the
        // dialog: the list's own activation first hands its chosen items
        // to the dialog as one compound string, whose conversion the
        // toolkit overruns with tens of thousands chosen (a crash).
        static XtTranslations toParent =
            XtParseTranslationTable(":<Key>osfActivate: PrimitiveParentActivate()\n"
                                    "~s ~m ~a <Key>Return: PrimitiveParentActivate()");
        XtOverrideTranslations(list, toParent);
    }
    XtAddCallback(dialog, XmNokCallback, id == 54 ? browser_ok : selection_ok, as_data(id));
    XtAddCallback(dialog, XmNhelpCallback, selection_help, as_data(id));
    XtAddCallback(XtParent(dialog), XmNpopdownCallback, dialog_gone, as_data(id));
    registerMenuWidget(id, dialog);
    for (unsigned char child : {XmDIALOG_TEXT, XmDIALOG_SELECTION_LABEL, XmDIALOG_APPLY_BUTTON})
        if (Widget w = XmSelectionBoxGetChild(dialog, child))
            XtUnmanageChild(w);
    reset_slots();
    build_form(dialog, v->form);
    XtManageChild(dialog);
    XtPopup(XtParent(dialog), XtGrabNone);
    uint32_t current = current_printer_id();
    for (size_t i = 0; current != 0 && v->choice != SelectionChoice::NoChoice && i < t.rows.size();
         ++i)
        if (t.rows[i] == current) {
            XmListSetPos(list, int(i) + 1);
            XmListSelectPos(list, int(i) + 1, True);
            break;
        }
}

void chooseBrowserPrinter(int id)
{
    openPrinterSelection(id);
}

void open_printer_web_page()
{
    chooseBrowserPrinter(54);
}

void open_printer_selection(Widget, int id)
{
    openPrinterSelection(id);
}
