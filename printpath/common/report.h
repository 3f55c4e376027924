// The end report of a job's printer responses: its opening lines, then the
// responses as they came, up to a bound (a printer may talk for as long as
// it likes); of what comes after the bound only the size is kept, and the
// report ends with a line saying how much that was. The job's log is
// bounded the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "printpath/common/notice_text.h"
#include "runtime/outside_text.h"

namespace printpath {

// How much of a job's response text is kept: the first keep bytes as they
// came, never cutting a character of the locale in two; of the rest, once
// anything was left out, only the size.
class ResponseBound {
public:
    explicit ResponseBound(size_t keep) : keep_(keep) {}

    // The length of the front of text to keep; the rest is counted.
    size_t take(const std::string& text);
    // The line telling how much was left out; empty when nothing was.
    std::string closing_line() const;
    // Starts again for the next job.
    void restart();

private:
    size_t keep_;
    size_t kept_ = 0;
    unsigned long long left_out_ = 0;
};

class ResponseReport {
public:
    ResponseReport(std::vector<NoticeText> opening, size_t keep);

    // Takes one response as it came.
    void add(const OutsideText& response);
    // True once any response arrived.
    bool has_responses() const;
    // The pieces to send: the opening lines, the kept responses and, when
    // text was left out, the line saying how much.
    std::vector<NoticeText> lines() const;

private:
    std::vector<NoticeText> opening_;
    std::string kept_;  // the responses' bytes as they came
    ResponseBound bound_;
    bool any_ = false;
};

}  // namespace printpath
