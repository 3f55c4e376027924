// The text of a notice, the one form its outputs share (the log, a terminal,
// the console, a mail, the end report): the program's own text as it is;
// text from outside (a printer, the server, the command line) only in its
// shown form, and every line it begins marked with "| ", which the
// program's own lines never begin with:
//
//   Message from queue: office [ <time> ] ...   own lines, with outside text
//   Printer intervention required: lp\x0a1      (here a host) kept on them
//   Printer condition:             Toner Low
//   | <a line of the printer's response>        lines begun by outside text
#pragma once

#include <string>
#include <vector>

#include "runtime/outside_text.h"

namespace printpath {

// The mark of a line that outside text begins.
extern const char kOutsideMark[];

// A piece of a notice.
class NoticeText {
public:
    // The program's own text (a catalog message, a title line).
    NoticeText(const char* own) : own_(own != nullptr ? own : "") {}
    NoticeText(std::string own) : own_(std::move(own)) {}
    // Outside text on the line it is put on: its line feeds written out.
    NoticeText(OutsideText outside) : kind_(Kind::Outside), outside_(std::move(outside)) {}
    // Outside text comes in as it came, never in a form shown for another output.
    NoticeText(const ShownForm&) = delete;
    // A printer's response: its line feeds stand, each line marked.
    static NoticeText lines(OutsideText outside);

    // Appends the piece in its shown form; line_start tells whether out
    // ends a line, and is kept up to date.
    void appendShown(std::string& out, bool& line_start) const;
    // The piece's own text, or its outside text as it came.
    const std::string& bytes() const { return kind_ == Kind::Own ? own_ : outside_.bytes(); }

private:
    enum class Kind { Own, Outside, OutsideLines };
    Kind kind_ = Kind::Own;
    std::string own_;
    OutsideText outside_;
};

// The pieces shown one after another, from the start of a line.
std::string shown_notice(const std::vector<NoticeText>& pieces);

}  // namespace printpath
