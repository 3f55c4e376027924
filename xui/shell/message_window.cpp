// Creating, appending to and clearing the message window; its drawing
// while messages stream in.
#include "xui/shell/message_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "model/nodes.h"
#include "runtime/program_mode.h"
#include "runtime/string_vector.h"
#include "xui/shell/event_loop.h"
#include "xui/shell/resource_args.h"
#include "xui/shell/screen_text.h"
#include "xui/shell/text_registry.h"

namespace {

// The window is drawn at most once per kDrawPeriod while messages stream
// in (a load's notices, one per printer, would each draw it again, which
// under a UTF-8 locale costs more than the rest of the printer's reply);
// the text itself is always whole. What was held back is drawn with the
// first message after the period, or by a timer at its end.
constexpr std::chrono::milliseconds kDrawPeriod{100};
using Clock = std::chrono::steady_clock;
Clock::time_point drawnAt;
Clock::time_point heldSince;
bool held = false;
XtIntervalId drawTimer = 0;

void draw_held(Widget window)
{
    if (drawTimer != 0)
        remove_timeout(drawTimer);
    drawTimer = 0;
    held = false;
    XmTextEnableRedisplay(window);
    drawnAt = Clock::now();
}

void draw_due(XtPointer data, XtIntervalId*)
{
    drawTimer = 0;
    if (held)
        draw_held(static_cast<Widget>(data));
}

void forget_drawing(Widget, XtPointer, XtPointer)
{
    if (drawTimer != 0)
        remove_timeout(drawTimer);
    drawTimer = 0;
    held = false;
}

// Before an insertion: drawing waits when the window was drawn less than
// a period ago.
void hold_drawing(Widget window)
{
    auto now = Clock::now();
    if (held || now - drawnAt >= kDrawPeriod)
        return;
    XmTextDisableRedisplay(window);
    held = true;
    heldSince = now;
    drawTimer = add_timeout(
        static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(kDrawPeriod).count()),
        draw_due, window);
}

// After an insertion: drawn now unless it waits, or drawn with what waited
// once the period is over.
void draw_when_due(Widget window)
{
    if (!held)
        drawnAt = Clock::now();
    else if (Clock::now() - heldSince >= kDrawPeriod)
        draw_held(window);
}

}  // namespace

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
    XtAddCallback(text, XmNdestroyCallback, forget_drawing, nullptr);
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
    hold_drawing(window);
    XmTextPosition end = XmTextGetLastPosition(window);
    XmTextInsert(window, end, const_cast<char*>(shown.c_str()));
    size_t characters = mbstowcs(nullptr, shown.c_str() + shown.size() - advance, 0);
    if (characters == size_t(-1))
        characters = advance;
    XtVaSetValues(window, XmNcursorPosition, (XmTextPosition)(end + characters), nullptr);
    draw_when_due(window);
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
