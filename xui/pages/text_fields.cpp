// Text fields of the node pages: creation, the character and length check
// of every insertion, the store and check on focus loss, the invalid mark.
#include "xui/pages/text_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "xui/pages/field_rules.h"
#include "xui/shell/labels.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/text_registry.h"

namespace {

// One field of the page on view: its text, its marker, its item.
struct PageField {
    Widget text;
    Widget marker;
    int kind;  // STRING or NUMBER
    void* record;
    bool marked;
    // A first value the window cannot show as it is (a byte of no
    // character of the locale, a control) and the form it shows instead:
    // while the field holds that form, the value stays as it was.
    std::string value, shown;
};

std::vector<PageField> fields;
unsigned char modified = 0;      // changed since its last check
unsigned char programmatic = 0;  // the program itself replaces a text

PageField* find_field(Widget text)
{
    for (PageField& f : fields)
        if (f.text == text)
            return &f;
    return nullptr;
}

unsigned char& mark_byte(const PageField& f)
{
    return f.kind == STRING ? static_cast<StringNode*>(f.record)->changed
                            : static_cast<NumberNode*>(f.record)->changed;
}

FieldRules rules_of(const PageField& f)
{
    return f.kind == STRING ? string_field_rules(static_cast<StringNode*>(f.record))
                            : number_field_rules(static_cast<NumberNode*>(f.record));
}

void set_marker_colour(const PageField& f, Pixel colour)
{
    if (f.marker != nullptr)
        XtVaSetValues(f.marker, XmNforeground, colour, nullptr);
}

// A field turning invalid is marked and keeps the engine busy; one turning
// valid again is unmarked and releases it.
void set_mark(PageField& f, bool invalid)
{
    if (invalid == f.marked)
        return;
    f.marked = invalid;
    mark_byte(f) = invalid ? 1 : 0;
    set_marker_colour(f, invalid ? get_error_colour() : get_normal_background());
    if (invalid)
        beginBusy();
    else
        endBusy();
}

void report_refused(const std::string& refused)
{
    for (char c : refused) {
        char* text = NLSFormat(msg::VNTInvalidChar, ShownChar(c));
        append_message(text);
        NLSFree(text);
    }
}

void ring_bell(Widget field)
{
    Boolean bell = False;
    XtVaGetValues(field, XmNverifyBell, &bell, nullptr);
    if (bell)
        XBell(XtDisplay(field), 100);
}

void write_back(Widget field, const char* text)
{
    programmatic = 1;
    XmTextSetString(field, const_cast<char*>(text != nullptr ? text : ""));
    programmatic = 0;
    modified = 0;
}

void make_current(Widget field, XtPointer, XEvent* event, Boolean*)
{
    if (event->type == ButtonPress && event->xbutton.button == Button1)
        set_current_text_field(field);
}

void gained_primary(Widget field, XtPointer, XtPointer)
{
    set_selection_text_field(field);
}

void lost_primary(Widget, XtPointer, XtPointer)
{
    set_selection_text_field(nullptr);
}

// The row of an item's field: a horizontal row column taking the caller's
// arguments, its invisible marker "X" first.
Widget make_field_row(Widget parent, Arg* args, Cardinal n, Widget* marker)
{
    ResourceArgs all;
    // The marker keeps its own margins (align_marker).
    all.add(XmNrowColumnType, XmWORK_AREA)
        .add(XmNorientation, XmHORIZONTAL)
        .add(XmNadjustMargin, False);
    ResourceArgs rowArgs(all.data(), all.size());
    for (Cardinal i = 0; i < n; i++)
        rowArgs.add(args[i].name, args[i].value);
    Widget row = XmCreateRowColumn(parent, const_cast<char*>(""), rowArgs.data(), rowArgs.size());
    XtManageChild(row);
    ResourceArgs markerArgs;
    markerArgs.add(XmNforeground, get_normal_background());
    *marker = createLabel(row, "X", 0, XmALIGNMENT_CENTER, markerArgs.data(), markerArgs.size());
    return row;
}

// The row stretches its marker to the height of the scrolled field, text
// and scroll bar: a bottom margin as high as the scroll bar keeps the
// marker's "X" on the text's line.
void align_marker(Widget marker, Widget text)
{
    Widget box = XtParent(text);
    XtWidgetGeometry preferred{};
    XtQueryGeometry(box, nullptr, &preferred);
    Dimension textHeight = 0;
    XtVaGetValues(text, XmNheight, &textHeight, nullptr);
    if ((preferred.request_mode & CWHeight) && preferred.height > textHeight)
        XtVaSetValues(marker, XmNmarginBottom, Dimension(preferred.height - textHeight), nullptr);
}

// The value a field shows first.
const char* first_value(const StringNode* item)
{
    if (item->current != nullptr)
        return item->current;
    return item->previous != nullptr ? item->previous : item->default_string;
}

}  // namespace

Widget create_text_field(Widget parent, const char* name, bool scrolled, int rows, int columns,
                         StringNode* text_item, NumberNode* number_item, Arg* args, Cardinal n)
{
    bool item = text_item != nullptr || number_item != nullptr;
    Widget container = parent;
    Widget marker = nullptr;
    ResourceArgs fieldArgs;
    if (item)
        container = make_field_row(parent, args, n, &marker);
    else
        fieldArgs = ResourceArgs(args, n);

    FieldRules rules;
    bool editable = false;
    std::string firstValue, firstShown;
    if (text_item != nullptr) {
        rules = string_field_rules(text_item);
        fieldArgs.add(XmNuserData, reinterpret_cast<XtPointer>(intptr_t(STRING)));
        if (rules.limit != 0)
            fieldArgs.add(XmNmaxLength, rules.limit);
        if (const char* value = first_value(text_item)) {
            firstValue = value;
            firstShown = screen_text(value);
            fieldArgs.add(XmNvalue, firstShown.c_str());
        }
        editable = text_item->valid_type != 0;
    } else if (number_item != nullptr) {
        rules = number_field_rules(number_item);
        fieldArgs.add(XmNuserData, reinterpret_cast<XtPointer>(intptr_t(NUMBER)));
        if (rules.limit != 0)
            fieldArgs.add(XmNmaxLength, rules.limit);
        if (number_item->value_text != nullptr)
            fieldArgs.add(XmNvalue, number_item->value_text);
        editable = true;
    }
    if (rows > 1)
        fieldArgs.add(XmNrows, (short)rows);
    bool multi = scrolled || rows > 1;
    fieldArgs.add(XmNeditMode, multi ? XmMULTI_LINE_EDIT : XmSINGLE_LINE_EDIT)
        .add(XmNwordWrap, multi ? True : False);
    FieldColumns shown = field_columns(columns, rules.limit);
    if (shown.columns != 0)
        fieldArgs.add(XmNcolumns, (short)shown.columns);
    scrolled = scrolled || shown.scrolled;
    fieldArgs.add(XmNautoShowCursorPosition, True)
        .add(XmNeditable, editable ? True : False)
        .add(XmNcursorPositionVisible, editable ? True : False);
    char* widgetName = const_cast<char*>(name != nullptr ? name : "");
    Widget text = scrolled
                      ? XmCreateScrolledText(container, widgetName, fieldArgs.data(), fieldArgs.size())
                      : XmCreateText(container, widgetName, fieldArgs.data(), fieldArgs.size());

    if (item && editable) {
        int kind = text_item != nullptr ? STRING : NUMBER;
        void* record = text_item != nullptr ? static_cast<void*>(text_item) : number_item;
        fields.push_back(PageField{text, marker, kind, record, false, {}, {}});
        if (firstShown != firstValue) {
            fields.back().value = firstValue;
            fields.back().shown = firstShown;
        }
        // A mark left from an earlier showing of the page is made again by
        // the first check, so the marker shows and Accept waits.
        mark_byte(fields.back()) = 0;
        modified = 1;
        XtAddCallback(text, XmNmodifyVerifyCallback, verify_text_input, nullptr);
        XtAddCallback(text, XmNlosingFocusCallback, commit_text_on_focus_loss, nullptr);
        // Return stores and checks the field too: an Accept made insensitive
        // by the field cannot take the focus from it.
        XtAddCallback(text, XmNactivateCallback, commit_text_on_focus_loss, nullptr);
        commit_text_on_focus_loss(text, nullptr, nullptr);
        modified = 0;
        XtAddEventHandler(text, ButtonPressMask, False, make_current, nullptr);
        set_current_text_field(text);
    }
    XtAddCallback(text, XmNlosePrimaryCallback, lost_primary, nullptr);
    XtAddCallback(text, XmNgainPrimaryCallback, gained_primary, nullptr);
    XtManageChild(text);
    if (marker != nullptr && scrolled)
        align_marker(marker, text);
    return text;
}

void verify_text_input(Widget field, XtPointer, XtPointer call_data)
{
    auto* verify = static_cast<XmTextVerifyCallbackStruct*>(call_data);
    if (verify->text == nullptr || verify->text->length <= 0 || verify->text->ptr == nullptr) {
        modified = 1;
        return;
    }
    PageField* f = find_field(field);
    if (f == nullptr)
        return;
    std::string block(verify->text->ptr, size_t(verify->text->length));
    InsertionResult result =
        filter_insertion(rules_of(*f), int(XmTextGetLastPosition(field)),
                         int(verify->endPos - verify->startPos), block, programmatic != 0);
    report_refused(result.refused);
    if (!result.accept) {
        verify->doit = False;
        return;
    }
    // The kept block is never longer than the one given: it is written back
    // in place.
    std::copy(result.text.begin(), result.text.end(), verify->text->ptr);
    verify->text->length = int(result.text.size());
    if (!result.refused.empty() || result.cut)
        ring_bell(field);
    modified = 1;
}

void commit_text_on_focus_loss(Widget field, XtPointer, XtPointer)
{
    if (!modified || find_field(field) == nullptr)
        return;
    PageField copy = *find_field(field);
    char* text = XmTextGetString(field);
    bool asShown = !copy.shown.empty() && copy.shown == text;
    FieldCheck check = check_field_text(copy.kind, copy.record, asShown ? copy.value.c_str() : text);
    modified = 0;
    XtFree(text);
    // The messages may have let events through: the field must still be on view.
    PageField* f = find_field(field);
    if (f == nullptr)
        return;
    if (copy.kind == NUMBER && !check.stored)
        write_back(field, static_cast<NumberNode*>(copy.record)->value_text);
    set_mark(*f, !check.valid);
}

void commit_focused_text_field()
{
    Widget shell = get_main_shell();
    if (shell == nullptr)
        return;
    Widget focus = XmGetFocusWidget(shell);
    if (focus != nullptr && find_field(focus) != nullptr)
        commit_text_on_focus_loss(focus, nullptr, nullptr);
}

void forget_page_fields()
{
    for (const PageField& f : fields)
        if (f.marked)
            endBusy();
    fields.clear();
    modified = 0;
}
