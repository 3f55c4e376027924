// The text-widget registry.
#include "xui/shell/text_registry.h"

namespace {
// Each of the three widgets is null until its setter is called and again after
// clear_text_registry; a later set replaces the earlier widget.
Widget currentField = nullptr;
Widget selectionField = nullptr;
Widget messageWindow = nullptr;
}  // namespace

Widget get_current_text_field()
{
    return currentField;
}

void set_current_text_field(Widget field)
{
    currentField = field;
}

Widget get_selection_text_field()
{
    return selectionField;
}

void set_selection_text_field(Widget field)
{
    selectionField = field;
}

Widget get_message_window()
{
    return messageWindow;
}

void set_message_window(Widget text)
{
    messageWindow = text;
}

// The chained assignment sets all three to null in one step.
void clear_text_registry()
{
    currentField = selectionField = messageWindow = nullptr;
}
