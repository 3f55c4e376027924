// Printcap entries as BSD lpd and LPRng read them.
//
//   BSD lpd  A line ending in "\" joins the next line, whatever that holds
//            (a "#" line too). A record (lines so joined) that begins with
//            "#" is a comment, with every line it joined; an empty one is
//            nothing. Every other record is an entry.
//   LPRng    Leading blanks go. A blank line, or one that then begins with
//            "#", is a comment, whatever the line before ended in. A line
//            joins the entry before when the line kept before it ended in
//            "\", or when it begins with ":" or "|"; any other line begins
//            an entry.
//   Both     Names: the text before the first ":" of the entry's first
//            line, split at "|" (LPRng also reads the names of each line
//            that begins with "|"). Fields: the texts between ":"s; a field
//            "tc=NAME" includes the entry that carries NAME.
// Names and fields are taken with the blanks around them cut off.
#include "engine/printcap_read.h"

#include <utility>

namespace {

const char* const kBlanks = " \t\r\n";

std::string trimmed(const std::string& text)
{
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits text at any of the separators, dropping empty pieces.
std::vector<std::string> pieces(const std::string& text, const char* separators)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of(separators, at);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = trimmed(text.substr(at, end - at));
        if (!piece.empty())
            out.push_back(piece);
        at = end + 1;
    }
    return out;
}

// Adds the names and inclusions of one logical line (its physical lines
// joined) to the entry.
void readLogicalLine(const std::string& text, PrintcapEntry& entry)
{
    size_t colon = text.find(':');
    for (const std::string& name : pieces(text.substr(0, colon), "|"))
        entry.names.push_back(name);
    if (colon == std::string::npos)
        return;
    for (const std::string& field : pieces(text.substr(colon + 1), ":")) {
        if (field.compare(0, 3, "tc=") != 0)
            continue;
        for (const std::string& name : pieces(field.substr(3), ", \t"))
            entry.includes.push_back(name);
    }
}

// The line without its newline (a carriage return before it stays).
std::string withoutNewline(const std::string& line)
{
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

std::vector<PrintcapEntry> readBsd(const std::vector<std::string>& lines)
{
    std::vector<PrintcapEntry> entries;
    for (size_t i = 0; i < lines.size();) {
        PrintcapEntry entry;
        std::string record;
        for (;;) {
            std::string text = withoutNewline(lines[i]);
            bool joins = !text.empty() && text.back() == '\\' && i + 1 < lines.size() &&
                         lines[i].back() == '\n';
            if (joins)
                text.pop_back();
            record += text;
            entry.lines.push_back(i++);
            if (!joins)
                break;
        }
        if (record.empty() || record[0] == '#')
            continue;
        readLogicalLine(record, entry);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<PrintcapEntry> readLPRng(const std::vector<std::string>& lines)
{
    std::vector<PrintcapEntry> entries;
    std::vector<std::vector<std::string>> logical;  // each entry's logical lines
    bool joinsNext = false;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string text = withoutNewline(lines[i]);
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '#' || text[first] == '\r')
            continue;
        text.erase(0, first);
        size_t last = text.find_last_not_of(" \t\r");
        bool joins = text[last] == '\\';
        text.erase(joins ? last : last + 1);
        if (!entries.empty() && joinsNext) {
            logical.back().back() += text;
            entries.back().lines.push_back(i);
        } else if (!entries.empty() && (text[0] == ':' || text[0] == '|')) {
            logical.back().push_back(text);
            entries.back().lines.push_back(i);
        } else if (text[0] != ':' && text[0] != '|') {
            entries.emplace_back();
            entries.back().lines.push_back(i);
            logical.push_back({text});
        }
        joinsNext = joins;
    }
    for (size_t e = 0; e < entries.size(); e++)
        for (const std::string& text : logical[e])
            readLogicalLine(text, entries[e]);
    return entries;
}

}  // namespace

std::vector<std::string> printcapLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::vector<PrintcapEntry> readPrintcapEntries(const std::vector<std::string>& lines,
                                               PrintcapReading reading)
{
    return reading == PrintcapReading::Bsd ? readBsd(lines) : readLPRng(lines);
}

std::vector<PrintcapEntry> readPrintcapEntries(const std::vector<std::string>& lines)
{
    std::vector<PrintcapEntry> all = readPrintcapEntries(lines, PrintcapReading::Bsd);
    for (PrintcapEntry& entry : readPrintcapEntries(lines, PrintcapReading::LPRng))
        all.push_back(std::move(entry));
    return all;
}
