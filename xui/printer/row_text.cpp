// The printer rows' line texts: for the traces in screen columns, and their
// columns for drawing.
#include "xui/printer/row_text.h"

#include "runtime/visible.h"
#include "xui/shell/screen_pieces.h"

namespace {

// The columns of the line (as the heading's): the label's 21 from 0, the
// port character at 27, the model's 22 from 31, the status after a blank
// from 53.
constexpr size_t kLabelColumns = 21;
constexpr size_t kModelColumns = 22;
const char kAfterLabel[] = "      ";
const char kAfterPort[] = "   ";
const char kAfterModel[] = " ";
constexpr int kPortColumn = 27, kModelColumn = 31, kStatusColumn = 53;

// The name and the model are names (ScreenRule::name): their trailing
// blanks and blank look-alikes written out.
std::string shown(const std::string& text, bool name = false)
{
    ScreenRule rule;
    rule.name = name;
    return screen_joined(text.data(), text.size(), screen_coding(), rule);
}

}  // namespace

// A row is one line: its texts' line feeds and tabs are written out too.
std::string screen_row_line(const PrinterLineParts& parts)
{
    std::string line = ScreenField(shown(parts.label, true), kLabelColumns);
    line += kAfterLabel;
    line += shown(std::string(1, parts.port));
    line += kAfterPort;
    line += ScreenField(shown(parts.model, true), kModelColumns);
    line += kAfterModel;
    line += shown(parts.state);
    return line;
}

bool same_row_parts(const PrinterLineParts& a, const PrinterLineParts& b)
{
    return a.port == b.port && a.label == b.label && a.model == b.model && a.state == b.state;
}

std::vector<LinePiece> row_line_pieces(const PrinterLineParts& parts)
{
    return {
        LinePiece{parts.label, 0, int(kLabelColumns), true},
        LinePiece{std::string(1, parts.port) + kAfterPort, kPortColumn, 0},
        LinePiece{parts.model, kModelColumn, int(kModelColumns), true},
        LinePiece{kAfterModel + parts.state, kStatusColumn, 0},
    };
}

XmString row_line_string(Widget button, const PrinterLineParts& parts)
{
    return drawn_line(button, row_line_pieces(parts));
}
