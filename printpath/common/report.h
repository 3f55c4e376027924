// The end report of a job's printer responses: its opening lines, then the
// text of the responses up to a bound (a printer may talk for as long as it
// likes); of what comes after the bound only the size is kept, and the
// report ends with a line saying how much that was. The job's log is
// bounded the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace printpath {

// How much of a job's response text is kept: the first keep bytes, never
// cutting the visible form of a control character in two; of the rest,
// once anything was left out, only the size.
class ResponseBound {
public:
    explicit ResponseBound(size_t keep) : keep_(keep) {}

    // The length of the front of text (the shown form of raw bytes
    // received; 0: as many as the text has) to keep; the bytes received
    // of the rest are counted.
    size_t take(const std::string& text, size_t raw = 0);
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
    ResponseReport(std::vector<std::string> opening, size_t keep);

    // Takes the text of one response (already made visible from raw bytes
    // received; 0: as many as the text has).
    void add(const std::string& text, size_t raw = 0);
    // True once any response arrived.
    bool has_responses() const;
    // The lines to send: the opening lines, the kept text and, when text
    // was left out, the line saying how much.
    std::vector<std::string> lines() const;

private:
    std::vector<std::string> lines_;
    ResponseBound bound_;
    bool any_ = false;
};

}  // namespace printpath
