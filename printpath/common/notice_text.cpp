// The shown form of a notice's pieces.
#include "printpath/common/notice_text.h"

#include "printpath/common/visible.h"

namespace printpath {

const char kOutsideMark[] = "| ";

NoticeText NoticeText::lines(OutsideText outside)
{
    NoticeText piece(std::move(outside));
    piece.kind_ = Kind::OutsideLines;
    return piece;
}

void NoticeText::appendShown(std::string& out, bool& line_start) const
{
    // Own text is shown through visible(). Outside text on a line uses its log line form, with its
    // line feeds written out. A printer response uses its log text form, which keeps its line
    // feeds.
    std::string shown = kind_ == Kind::Own       ? visible(own_)
                        : kind_ == Kind::Outside ? outside_.logLine().str()
                                                 : outside_.logText().str();
    if (shown.empty())
        return;
    if (kind_ == Kind::Own) {
        out += shown;
    } else {
        for (char c : shown) {
            // The mark goes only before a byte that begins a line, so a response that goes on
            // after earlier text on the same line is not marked in the middle of it.
            if (line_start)
                out += kOutsideMark;
            out += c;
            line_start = c == '\n';
        }
    }
    // For own text too, the state follows the last byte: own "Title\n" then response "a\nb" gives
    // "Title\n| a\n| b".
    line_start = shown.back() == '\n';
}

std::string shown_notice(const std::vector<NoticeText>& pieces)
{
    std::string out;
    bool line_start = true;
    for (const NoticeText& piece : pieces)
        piece.appendShown(out, line_start);
    return out;
}

}  // namespace printpath
