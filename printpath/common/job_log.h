// The log file of a job ("-l"), opened for appending as the invoking user.
// Notices and trace lines start on a line of their own; the printer's
// responses are written as the printer sent them, one header line before
// each run of them. A notice, a run of responses too, ends with an empty
// line. The log's own lines and a notice's own lines ("Printer condition:",
// "Message from queue:") keep the form the log always had; text from
// outside (a printer's response, the server's text, a value of the command
// line) shows in its log form, and every line it begins is marked with
// "| " (notice_text.h), so that no response or server text passes for a
// header, a condition or a time line. Of the responses of one job only the
// first part is written; the rest is counted and told in one closing line
// when the job ends, so a printer that talks on and on cannot fill the disk.
//
//   --- <time> ---                      opening line
//   <name>     :<value>                 spooler's environment, when set
//   Printer responses:                  a notice: header, its lines, "\n"
//   Message from queue: ...             its own lines
//   Printer condition:             Toner Low
//
//   Printer responses:                  a run of responses
//   | <response text, up to the bound>
//
//   N more notices and trace lines arrived and are not shown.
//   Printer responses:                  the last notice past their bound
//   <notice lines>                      (notice.cpp keeps that bound)
//
//   N more bytes of printer responses arrived and are not shown.
//   --- <time> ---                      closing line
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "printpath/common/notice_text.h"
#include "runtime/outside_text.h"

namespace printpath {

// Opens the log; false (logging stays off) when it cannot be opened.
bool job_log_open(const std::string& path);
bool job_log_is_open();
// The program's own text, which starts on a line of its own (the time
// lines, the environment, trace lines); outside text in it only in its
// shown form.
void job_log_text(const std::string& text);
// A notice: the header line (unless it is the program's own error), its
// pieces and an empty line.
void job_log_notice(const std::vector<NoticeText>& pieces, bool responses_heading = true);
// What such a notice takes in the log.
size_t job_log_notice_size(const std::vector<NoticeText>& pieces);
// One printer response as it came (its lines marked), within the job's bound.
void job_log_response(const OutsideText& response);
// The job is over: the closing line of what was left out, when anything
// was; the next job's responses are bounded anew.
void job_log_job_end();
// Ends the job, writes the closing time line and closes the log.
void job_log_close();

}  // namespace printpath
