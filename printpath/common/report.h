// The end report of a job's printer responses: its opening lines, then the
// text of the responses up to a bound (a printer may talk for as long as it
// likes); of what comes after the bound only the size is kept, and the
// report ends with a line saying how much that was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace printpath {

class ResponseReport {
public:
    ResponseReport(std::vector<std::string> opening, size_t keep);

    // Takes the text of one response (already made visible).
    void add(const std::string& text);
    // True once any response arrived.
    bool has_responses() const;
    // The lines to send: the opening lines, the kept text and, when text
    // was left out, the line saying how much.
    std::vector<std::string> lines() const;

private:
    std::vector<std::string> lines_;
    size_t keep_;
    size_t kept_ = 0;
    unsigned long long left_out_ = 0;
    bool any_ = false;
};

}  // namespace printpath
