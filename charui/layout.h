// The text of the character pages' lines and rows for a screen width W:
// centred and bracketed lines, the numbered row, and the columns of menu,
// list, field and text rows. Pure functions; the texts they get are made
// visible first (their widths are counted in terminal cells, and they are
// cut between whole characters), and no line they give is wider than W.
#pragma once

#include <string>

enum LineMode : int {
    LINE_CENTRED = 0,
    LINE_BRACKETED = 1,
    LINE_PLAIN = 2,
};

// A piece longer than W (bracketed: W - 6) is cut to that length and ends
// in " >".
std::string cutPiece(const std::string& piece, int mode, int width);
// (W - length) / 2 blanks, the text, blanks up to W.
std::string centredLine(const std::string& text, int width);
// Dashes, " [ ", the text, " ] ", dashes up to W; W dashes for no text.
std::string bracketedLine(const std::string& text, int width);
// "%3d) %s  %s", or "%3c  %s  %s" with a blank for number 0; cut to W.
std::string rowText(int number, const std::string& first, const std::string& second, int width);

// The two columns of a row.
struct RowColumns {
    std::string first;
    std::string second;
};

// A list row (label, value) with the column width c of the page.
RowColumns listRowColumns(const std::string& label, const std::string& value, int c, int width);
// A string field row: the value whole when it fits, else "< " and its tail.
RowColumns stringRowColumns(const std::string& title, const std::string& value, int c,
                            int width);
// A number field row: the value text cut to the room.
RowColumns numberRowColumns(const std::string& title, const std::string& value, int c,
                            int width);

// How a text row is printed.
enum class TextRowForm {
    Centred,  // no extra text at all: the label centred
    Plain,    // on a page of text rows only: one plain line
    Row,      // a row without number
};
struct TextRowLayout {
    TextRowForm form;
    std::string first;   // the label cut or padded to the column width
    std::string second;  // the extra text as in a string field row
};
// extra is null when the row has no extra text at all.
TextRowLayout textRowLayout(const std::string& label, const char* extra, int c, bool textOnly,
                            int width);
