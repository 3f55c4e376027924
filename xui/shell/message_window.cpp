// Creating, appending to and clearing the message window.
#include "xui/shell/message_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/program_mode.h"
#include "runtime/string_vector.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/text_registry.h"

Widget create_message_window(Widget parent)
{
    if (Widget existing = get_message_window()) {
        append_message("Error: Window already exist.");
        return existing;
    }
    ResourceArgs args;
    args.add(XmNeditMode, XmMULTI_LINE_EDIT)
        .add(XmNwordWrap, True)
        .add(XmNautoShowCursorPosition, True)
        .add(XmNeditable, False)
        .add(XmNcursorPositionVisible, False);
    Widget text =
        XmCreateScrolledText(parent, const_cast<char*>("ErrorWindow"), args.data(), args.size());
    set_message_window(text);
    XtManageChild(text);
    return text;
}

size_t cursor_advance(const char* text)
{
    size_t length = std::strlen(text);
    size_t last = 0;
    for (size_t i = length; i-- > 1;)
        if (text[i] == '\n') {
            last = i;
            break;
        }
    return length - last;
}

void append_message(const char* text)
{
    if (text == nullptr)
        return;
    Widget window = get_message_window();
    if (window == nullptr) {
        std::fflush(stdout);
        std::fputs(text, stderr);
        return;
    }
    // Positions count characters: the advance in bytes is measured on the
    // shown text and counted again in its characters.
    std::string shown = screen_text(text);
    size_t advance = cursor_advance(shown.c_str());
    XmTextPosition end = XmTextGetLastPosition(window);
    XmTextInsert(window, end, const_cast<char*>(shown.c_str()));
    size_t characters = mbstowcs(nullptr, shown.c_str() + shown.size() - advance, 0);
    if (characters == size_t(-1))
        characters = advance;
    XtVaSetValues(window, XmNcursorPosition, (XmTextPosition)(end + characters), nullptr);
}

int append_message_lines(NodePtr* node)
{
    if (node == nullptr || node->data == nullptr)
        return 0;
    auto* lines = static_cast<StringVector*>(node->data);
    for (unsigned i = 0; i < lines->count; i++)
        append_message(lines->items[i]);
    return 0;
}

void clear_message_window()
{
    if (Widget window = get_message_window())
        XmTextSetString(window, const_cast<char*>(""));
}
