// The bounded log file of the network print path.
#include "printpath/common/job_log.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "printpath/common/notice.h"
#include "printpath/common/report.h"
#include "printpath/common/settings.h"
#include "printpath/common/visible.h"
#include "runtime/nls.h"

namespace printpath {

namespace {

// The mark that begins each line of a notice or a response.
constexpr char kOutsideMark[] = "| ";

FILE* log_stream = nullptr;
ResponseBound bound(kLogKeep);
bool at_line_start = true;   // the last byte written ended a line
bool in_responses = false;   // a run of responses is being written

// Writes the text made visible; marked, each line it begins starts with
// the mark of the lines that came from outside.
void write_raw(const std::string& text, bool marked = false)
{
    if (log_stream == nullptr || text.empty())
        return;
    std::string v = visible(text);
    if (marked) {
        std::string lines;
        lines.reserve(v.size() + 16);
        bool start = at_line_start;
        for (char c : v) {
            if (start)
                lines += kOutsideMark;
            lines += c;
            start = c == '\n';
        }
        v.swap(lines);
    }
    std::fwrite(v.data(), 1, v.size(), log_stream);
    std::fflush(log_stream);
    at_line_start = v.back() == '\n';
}

// Anything but a response ends the run and starts on a line of its own.
void end_run()
{
    if (!at_line_start)
        write_raw("\n");
    in_responses = false;
}

}  // namespace

bool job_log_open(const std::string& path)
{
    // Opened as the invoking user; a link is never followed.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    log_stream = fdopen(fd, "a");
    if (log_stream == nullptr) {
        close(fd);
        return false;
    }
    at_line_start = true;
    in_responses = false;
    bound.restart();
    return true;
}

bool job_log_is_open()
{
    return log_stream != nullptr;
}

void job_log_text(const std::string& text)
{
    end_run();
    write_raw(text);
}

void job_log_notice(const std::vector<std::string>& lines, bool responses_heading)
{
    end_run();
    if (responses_heading)
        write_raw(NLSString(msg::CATSprinterresp));
    for (const auto& l : lines)
        write_raw(l, true);
    write_raw("\n");
}

size_t job_log_notice_size(const std::vector<std::string>& lines)
{
    size_t size = NLSString(msg::CATSprinterresp).size() + 1;
    bool start = true;
    for (const auto& l : lines) {
        size += l.size();
        for (char c : l) {
            if (start)
                size += sizeof kOutsideMark - 1;
            start = c == '\n';
        }
    }
    return size;
}

void job_log_response(const std::string& text, size_t raw)
{
    if (log_stream == nullptr || text.empty())
        return;
    size_t n = bound.take(text, raw);
    if (n == 0)
        return;
    if (!in_responses) {
        end_run();
        write_raw(NLSString(msg::CATSprinterresp));
        in_responses = true;
    }
    write_raw(text.substr(0, n), true);
}

void job_log_job_end()
{
    if (log_stream == nullptr)
        return;
    end_run();
    write_raw(bound.closing_line());
    bound.restart();
}

void job_log_close()
{
    if (log_stream == nullptr)
        return;
    job_log_job_end();
    job_log_text("--- " + now_text() + " ---\n");
    std::fclose(log_stream);
    log_stream = nullptr;
}

}  // namespace printpath
