// The printer rows' line texts in screen columns, and their columns again
// for drawing.
#include "xui/printer/row_text.h"

#include <algorithm>
#include <cstring>

#include "runtime/visible.h"

namespace {

// The columns of the line (as the heading's): the label's 21 from 0, the
// port character at 27, the model's 22 from 31, the status from 54. A port
// written out ("^[") takes more than its column and moves the rest right.
constexpr size_t kLabelColumns = 21;
constexpr size_t kModelColumns = 22;
const char kAfterLabel[] = "      ";
const char kAfterPort[] = "   ";
const char kAfterModel[] = " ";
constexpr int kPortColumn = 27, kModelColumn = 31, kStatusColumn = 53;

// The written-out port character: "^[" or "\x9b", else one byte.
size_t port_length(const std::string& rest)
{
    if (rest.size() >= 2 && rest[0] == '^' && rest[1] != ' ')
        return 2;
    if (rest.size() >= 4 && rest[0] == '\\' && rest[1] == 'x')
        return 4;
    return rest.empty() ? 0 : 1;
}

// Takes the beginning of rest: n bytes.
std::string take(std::string& rest, size_t n)
{
    n = std::min(n, rest.size());
    std::string part = rest.substr(0, n);
    rest.erase(0, n);
    return part;
}

}  // namespace

// A row is one line: its texts' line feeds and tabs are written out too.
std::string screen_row_line(const PrinterLineParts& parts)
{
    std::string line = ScreenField(MakeScreenVisible(parts.label), kLabelColumns);
    line += kAfterLabel;
    line += MakeScreenVisible(std::string(1, parts.port));
    line += kAfterPort;
    line += ScreenField(MakeScreenVisible(parts.model), kModelColumns);
    line += kAfterModel;
    line += MakeScreenVisible(parts.state);
    return line;
}

char* printer_row_line(PrinterNode* printer)
{
    if (printer == nullptr)
        return nullptr;
    return strdup(screen_row_line(printerLineParts(printer)).c_str());
}

std::vector<LinePiece> row_line_pieces(const std::string& line)
{
    // The blanks after the port and before the status go with them, so that
    // a longer port moves what follows as in the line.
    std::string rest = line;
    std::string label = take(rest, ScreenField(rest, kLabelColumns).size());
    take(rest, sizeof kAfterLabel - 1);
    std::string port = take(rest, port_length(rest));
    port += take(rest, sizeof kAfterPort - 1);
    std::string model = take(rest, ScreenField(rest, kModelColumns).size());
    return {
        LinePiece{label, 0, int(kLabelColumns)},
        LinePiece{port, kPortColumn, 0},
        LinePiece{model, kModelColumn, int(kModelColumns)},
        LinePiece{rest, kStatusColumn, 0},
    };
}

XmString row_line_string(Widget button, const std::string& line)
{
    return drawn_line(button, row_line_pieces(line));
}
