// The printer rows' line texts in screen columns.
#include "xui/printer/row_text.h"

#include <cstring>

#include "runtime/visible.h"

namespace {

// The widths of the label and model columns (as the heading's).
constexpr size_t kLabelColumns = 21;
constexpr size_t kModelColumns = 22;

}  // namespace

// A row is one line: its texts' line feeds and tabs are written out too.
std::string screen_row_line(const PrinterLineParts& parts)
{
    std::string line = ScreenField(MakeScreenVisible(parts.label), kLabelColumns);
    line += "      ";
    line += MakeScreenVisible(std::string(1, parts.port));
    line += "   ";
    line += ScreenField(MakeScreenVisible(parts.model), kModelColumns);
    line += ' ';
    line += MakeScreenVisible(parts.state);
    return line;
}

char* printer_row_line(PrinterNode* printer)
{
    if (printer == nullptr)
        return nullptr;
    return strdup(screen_row_line(printerLineParts(printer)).c_str());
}
