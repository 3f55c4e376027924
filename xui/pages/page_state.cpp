// The page state: the work area with its last row and column geometry, the
// gathered text of text rows, row forms and the lines of appended rows.
#include "xui/pages/pages.h"

#include <string>

#include <Xm/Form.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "xui/pages/field_rules.h"
#include "xui/pages/text_fields.h"
#include "xui/shell/main_window.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/text_registry.h"

namespace {

// The current page's container; create_work_area destroys and replaces it, and the row builders
// read it through get_work_area.
Widget workArea = nullptr;
Widget lastRow = nullptr;
// Set only by compute_page_geometry; create_row_form and append_text_row_line read it, so it has
// to be computed before rows are made.
PageGeometry geometry;
std::string pageText;
// Tells page text that was never set, or set to null, from empty text, so get_page_text can return
// null.
bool hasPageText = false;

}  // namespace

Widget create_work_area(bool form, Arg* args, Cardinal n)
{
    // The old fields are forgotten before their widgets go, so that no
    // callback of theirs reaches an item that its page has freed.
    forget_page_fields();
    if (workArea != nullptr)
        XtDestroyWidget(workArea);
    workArea = nullptr;
    // The current and selection fields belonged to the old area, so they are cleared along with
    // it.
    set_current_text_field(nullptr);
    set_selection_text_field(nullptr);
    lastRow = nullptr;
    // The caller's args come first; shadow and spacing are appended after them.
    ResourceArgs all(args, n);
    all.add(XmNshadowThickness, 0);
    if (form)
        all.add(XmNhorizontalSpacing, 0).add(XmNverticalSpacing, 5);
    char name[] = "workArea";
    // The area is created but not managed here.
    workArea = form ? XmCreateForm(get_scrolled_window(), name, all.data(), all.size())
                    : XmCreateRowColumn(get_scrolled_window(), name, all.data(), all.size());
    return workArea;
}

Widget get_work_area()
{
    return workArea;
}

void set_work_area(Widget area)
{
    workArea = area;
}

Widget get_last_row()
{
    return lastRow;
}

void set_last_row(Widget row)
{
    lastRow = row;
}

const char* get_page_text()
{
    return hasPageText ? pageText.c_str() : nullptr;
}

void set_page_text(const char* text)
{
    hasPageText = text != nullptr;
    pageText = text != nullptr ? text : "";
}

int page_width()
{
    return geometry.width;
}

int page_split()
{
    return geometry.split;
}

void compute_page_geometry()
{
    geometry = page_geometry(labelColumnWidth(), descriptionColumnWidth(), valueColumnWidth(),
                             get_letter_width());
}

Widget create_row_form(Widget parent, XtPointer user_data)
{
    ResourceArgs args;
    if (user_data != nullptr)
        args.add(XmNuserData, user_data);
    // The row's width is fixed to the page width only when the running command has no
    // full_manager.
    if (!RunningCommand().full_manager)
        args.add(XmNwidth, (Dimension)geometry.width);
    // A fraction base of 100 lets children be attached in percent, the unit of the page split.
    args.add(XmNfractionBase, 100)
        .add(XmNshadowThickness, 0)
        .add(XmNhorizontalSpacing, 0)
        .add(XmNverticalSpacing, 2)
        .add(XmNallowOverlap, False);
    Widget row = XmCreateForm(parent, const_cast<char*>(""), args.data(), args.size());
    XtManageChild(row);
    return row;
}

void append_text_row_line(TextRow* row)
{
    if (row == nullptr)
        return;
    std::string line =
        text_row_line(row->label, row->value, geometry, valueColumnWidth(), get_letter_width());
    // Lines are joined with newlines, with none before the first: "A" then "B" give "A\nB".
    if (hasPageText)
        pageText += "\n" + line;
    else
        pageText = line;
    hasPageText = true;
}
