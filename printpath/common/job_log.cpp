// The bounded log file of the network print path.
#include "printpath/common/job_log.h"

#include <cstdio>

#include "printpath/common/notice.h"
#include "printpath/common/report.h"
#include "printpath/common/settings.h"
#include "printpath/common/visible.h"
#include "runtime/nls.h"
#include "runtime/output_file.h"
#include "runtime/system_files.h"
#include "runtime/visible.h"

namespace printpath {

namespace {

FILE* log_stream = nullptr;
ResponseBound bound(kLogKeep);
bool at_line_start = true;   // the last byte written ended a line
bool in_responses = false;   // a run of responses is being written

// The end of the responses written: their last character that stands and
// takes room, with the marks drawn on it; a read may split a mark from it.
std::string response_base;

// Writes the text, in which any control character is written out; after
// context (text just written), so that a mark at its start is drawn on it.
void write_raw(const std::string& text, const std::string& context = std::string())
{
    if (log_stream == nullptr || text.empty())
        return;
    std::string v = visible(text);
    if (!context.empty()) {
        std::string head = visible(context), whole = visible(context + text);
        if (whole.compare(0, head.size(), head) == 0)
            v = whole.substr(head.size());
    }
    std::fwrite(v.data(), 1, v.size(), log_stream);
    std::fflush(log_stream);
    at_line_start = v.back() == '\n';
}

// Anything but a response starts on a line of its own; a run of responses
// ends, as every notice does, with an empty line.
void end_run()
{
    response_base.clear();
    if (!at_line_start)
        write_raw("\n");
    if (in_responses)
        write_raw("\n");
    in_responses = false;
}

// A notice as the log keeps it; the program's own errors are not filed
// under the printer's responses.
std::string notice_entry(const std::vector<NoticeText>& pieces, bool responses_heading = true)
{
    return (responses_heading ? NLSString(msg::CATSprinterresp) : std::string()) + shown_notice(pieces) + "\n";
}

// The end of text from its last character that stands and takes room on,
// when only marks drawn on it follow; else "" (and for a pile of marks
// longer than any letter has, which is shown as it comes).
std::string last_base(const std::string& text)
{
    constexpr size_t kBaseKeep = 64;
    TerminalCharacters walk;
    std::string base;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        TerminalCharacters::Character c = walk.next(p + at, text.size() - at);
        if (c.stands && c.cells > 0)
            base.assign(text, at, c.length);
        else if (c.stands && !base.empty())
            base.append(text, at, c.length);
        else
            base.clear();
        at += c.length;
    }
    return base.size() <= kBaseKeep ? base : std::string();
}

// A piece of the responses in its shown form after the base before it.
std::string shown_response(const std::string& piece, std::string& context)
{
    std::string shown;
    if (!response_base.empty() && !at_line_start) {
        bool start = false;
        NoticeText::lines(OutsideText(response_base)).appendShown(context, start);
        std::string whole;
        start = false;
        NoticeText::lines(OutsideText(response_base + piece)).appendShown(whole, start);
        if (whole.compare(0, context.size(), context) == 0) {
            at_line_start = start;
            return whole.substr(context.size());
        }
        context.clear();
    }
    NoticeText::lines(OutsideText(piece)).appendShown(shown, at_line_start);
    return shown;
}

}  // namespace

bool job_log_open(const std::string& path)
{
    // A link is never followed, nor a FIFO waited on; root reaches the log
    // by the rule for system files.
    UniqueFd fd;
    SystemFile r = OpenOutputFile(path, OutputStart::Append, fd);
    if (r == SYSTEM_FILE_REFUSED)
        ShowPathRefused(MESSAGE_ERROR, "Refused");
    if (r != SYSTEM_FILE_OK || (log_stream = fdopen(fd.get(), "a")) == nullptr)
        return false;
    fd.release();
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

void job_log_notice(const std::vector<NoticeText>& pieces, bool responses_heading)
{
    end_run();
    write_raw(notice_entry(pieces, responses_heading));
}

size_t job_log_notice_size(const std::vector<NoticeText>& pieces)
{
    return notice_entry(pieces).size();
}

void job_log_response(const OutsideText& response)
{
    const std::string& text = response.bytes();
    if (log_stream == nullptr || text.empty())
        return;
    size_t n = bound.take(text);
    if (n == 0)
        return;
    if (!in_responses) {
        end_run();
        write_raw(NLSString(msg::CATSprinterresp));
        in_responses = true;
    }
    std::string piece = text.substr(0, n), context;
    std::string shown = shown_response(piece, context);
    write_raw(shown, context);
    response_base = last_base(response_base + piece);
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
