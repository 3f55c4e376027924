// The bounded end report of printer responses.
#include "printpath/common/report.h"

#include <cstdio>

namespace printpath {

namespace {

// Where text may be cut at most at room bytes without splitting the visible
// form of a byte ("^X", "M-^X", "M-x").
size_t cut_point(const std::string& text, size_t room)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t step = 1;
        if (text[i] == '^')
            step = 2;
        else if (text.compare(i, 3, "M-^") == 0)
            step = 4;
        else if (text.compare(i, 2, "M-") == 0)
            step = 3;
        if (i + step > room)
            break;
        i += step;
    }
    return i;
}

}  // namespace

ResponseReport::ResponseReport(std::vector<std::string> opening, size_t keep)
    : lines_(std::move(opening)), keep_(keep)
{
}

void ResponseReport::add(const std::string& text)
{
    if (text.empty())
        return;
    any_ = true;
    size_t room = keep_ - kept_;
    if (left_out_ == 0 && text.size() <= room) {
        lines_.push_back(text);
        kept_ += text.size();
        return;
    }
    size_t cut = left_out_ == 0 ? cut_point(text, room) : 0;
    if (cut > 0) {
        lines_.push_back(text.substr(0, cut));
        kept_ += cut;
    }
    left_out_ += text.size() - cut;
}

bool ResponseReport::has_responses() const
{
    return any_;
}

std::vector<std::string> ResponseReport::lines() const
{
    std::vector<std::string> out = lines_;
    if (left_out_ > 0) {
        if (!out.empty() && !out.back().empty() && out.back().back() != '\n')
            out.back() += "\n";
        char line[128];
        std::snprintf(line, sizeof line, "%llu more bytes of printer responses arrived and are not shown.\n",
                      left_out_);
        out.push_back(line);
    }
    return out;
}

}  // namespace printpath
