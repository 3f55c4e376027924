// The bounded end report of printer responses.
#include "printpath/common/report.h"

#include <cstdio>

#include "runtime/visible.h"

namespace printpath {

size_t ResponseBound::take(const std::string& text)
{
    size_t room = keep_ - kept_;
    if (left_out_ == 0 && text.size() <= room) {
        kept_ += text.size();
        return text.size();
    }
    size_t cut = left_out_ == 0 ? WholeCharacters(text.data(), text.size(), room) : 0;
    kept_ += cut;
    left_out_ += text.size() - cut;
    return cut;
}

std::string ResponseBound::closing_line() const
{
    if (left_out_ == 0)
        return "";
    char line[128];
    std::snprintf(line, sizeof line, "%llu more bytes of printer responses arrived and are not shown.\n",
                  left_out_);
    return line;
}

void ResponseBound::restart()
{
    kept_ = 0;
    left_out_ = 0;
}

ResponseReport::ResponseReport(std::vector<NoticeText> opening, size_t keep)
    : opening_(std::move(opening)), bound_(keep)
{
}

void ResponseReport::add(const OutsideText& response)
{
    const std::string& text = response.bytes();
    if (text.empty())
        return;
    any_ = true;
    kept_.append(text, 0, bound_.take(text));
}

bool ResponseReport::has_responses() const
{
    return any_;
}

std::vector<NoticeText> ResponseReport::lines() const
{
    std::vector<NoticeText> out = opening_;
    if (!kept_.empty())
        out.push_back(NoticeText::lines(OutsideText(kept_)));
    std::string closing = bound_.closing_line();
    if (!closing.empty()) {
        if (!kept_.empty() && kept_.back() != '\n')
            out.push_back("\n");
        out.push_back(closing);
    }
    return out;
}

}  // namespace printpath
