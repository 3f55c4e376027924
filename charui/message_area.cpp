// The printer screens' message area: the newest lines of the information
// messages kept while the printer screens are the page, and whether the
// screen on the terminal shows them yet.
#include "charui/message_area.h"

#include <algorithm>
#include <deque>
#include <string>

#include "charui/layout.h"
#include "charui/screen.h"
#include "engine/navigation.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"

namespace {

std::deque<std::string> newest;  // the newest lines, the last one last
unsigned kept = 0;               // messages kept so far
unsigned keptWhenDrawn = 0;
int heightWhenDrawn = 0;

// The text's lines, without the empty ones (the texts begin and end with
// line feeds of their own).
void keepLines(const char* text)
{
    std::string rest = text != nullptr ? text : "";
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\n', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start)
            newest.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    while (newest.size() > size_t(kMessageAreaLines))
        newest.pop_front();
}

}  // namespace

bool keepInMessageArea(MessageNode* message)
{
    if (message == nullptr || message->kind != MESSAGE_INFO || !RunningCommand().full_manager ||
        currentNode() != nullptr)
        return false;
    message->text = NLSResolve(message->text, 1);
    keepLines(message->text);
    ++kept;
    return true;
}

int messageAreaHeight()
{
    return kept == 0 ? 0 : kMessageAreaLines;
}

void drawMessageArea()
{
    int lines = std::min(messageAreaHeight(), linesAboveBottom());
    int shown = std::min(int(newest.size()), lines);
    // The newest line stands right above the bottom area.
    for (int i = shown; i < lines; ++i)
        newLine();
    for (int i = int(newest.size()) - shown; i < int(newest.size()); ++i) {
        printLine(newest[size_t(i)].c_str(), LINE_PLAIN);
        newLine();
    }
    keptWhenDrawn = kept;
    heightWhenDrawn = messageAreaHeight();
}

MessageAreaChange messageAreaChange()
{
    if (kept == keptWhenDrawn)
        return AREA_UNCHANGED;
    return messageAreaHeight() != heightWhenDrawn ? AREA_RELAYOUT : AREA_REDRAW;
}
