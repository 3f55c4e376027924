// The bounded end report of printer responses.
#include "printpath/common/report.h"

#include <cstdio>

namespace printpath {

namespace {

// Where text may be cut at most at room bytes without splitting the visible
// form of a byte ("^X", "M-^X", "M-x").
// The length of the visible form that begins the text, one step per
// byte it shows.
size_t step_at(const std::string& text, size_t i)
{
    if (text[i] == '^')
        return 2;
    if (text.compare(i, 3, "M-^") == 0)
        return 4;
    if (text.compare(i, 2, "M-") == 0)
        return 3;
    return 1;
}

// The bytes the first len characters of a shown text stand for.
size_t shown_units(const std::string& text, size_t len)
{
    size_t units = 0;
    for (size_t i = 0; i < len && i < text.size(); i += step_at(text, i))
        units++;
    return units;
}

size_t cut_point(const std::string& text, size_t room)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t step = step_at(text, i);
        if (i + step > room)
            break;
        i += step;
    }
    return i;
}

}  // namespace

size_t ResponseBound::take(const std::string& text, size_t raw)
{
    if (raw == 0)
        raw = text.size();
    size_t room = keep_ - kept_;
    if (left_out_ == 0 && text.size() <= room) {
        kept_ += text.size();
        return text.size();
    }
    size_t cut = left_out_ == 0 ? cut_point(text, room) : 0;
    kept_ += cut;
    // The bytes received behind the shown front: one for each character
    // or visible form of one, the shown form and the bytes matching one
    // to one up to the cut.
    size_t shown_raw = shown_units(text, cut);
    left_out_ += raw > shown_raw ? raw - shown_raw : 0;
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

ResponseReport::ResponseReport(std::vector<std::string> opening, size_t keep)
    : lines_(std::move(opening)), bound_(keep)
{
}

void ResponseReport::add(const std::string& text, size_t raw)
{
    if (text.empty())
        return;
    any_ = true;
    size_t n = bound_.take(text, raw);
    if (n > 0)
        lines_.push_back(text.substr(0, n));
}

bool ResponseReport::has_responses() const
{
    return any_;
}

std::vector<std::string> ResponseReport::lines() const
{
    std::vector<std::string> out = lines_;
    std::string closing = bound_.closing_line();
    if (!closing.empty()) {
        if (!out.empty() && !out.back().empty() && out.back().back() != '\n')
            out.back() += "\n";
        out.push_back(closing);
    }
    return out;
}

}  // namespace printpath
