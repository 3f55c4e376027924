// The log file of a job ("-l"), opened for appending as the invoking user.
// Everything written is made visible first. Notices and trace lines start
// on a line of their own; the printer's responses are written as the printer
// sent them, one header line before each run of them. Every line of a
// notice or a run of responses, which carry text from the printer, the
// server and the command line, begins with the mark "| ", so that only the
// log's own lines (the time lines, the environment, the headers and the
// closing counts) begin otherwise: no response or server text can pass
// for a header or a time line. Of the responses of one job only the first
// part is written; the rest is counted and told in one closing line when
// the job ends, so a printer that talks on and on cannot fill the disk.
//
//   --- <time> ---                      opening line
//   <name>     :<value>                 spooler's environment, when set
//   Printer responses:                  a notice: header, its lines, "\n"
//   | <notice lines>
//
//   Printer responses:                  a run of responses
//   | <response text, up to the bound>
//   N more notices and trace lines arrived and are not shown.
//   Printer responses:                  the last notice past their bound
//   | <notice lines>                    (notice.cpp keeps that bound)
//
//   N more bytes of printer responses arrived and are not shown.
//   --- <time> ---                      closing line
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace printpath {

// Opens the log; false (logging stays off) when it cannot be opened.
bool job_log_open(const std::string& path);
bool job_log_is_open();
// Text that starts on a line of its own (the time lines, the environment,
// trace lines).
void job_log_text(const std::string& text);
// A notice: the header line (unless it is the program's own error), its
// lines (marked) and a line end.
void job_log_notice(const std::vector<std::string>& lines, bool responses_heading = true);
// What such a notice takes in the log, its control characters but one byte
// each.
size_t job_log_notice_size(const std::vector<std::string>& lines);
// The text of one printer response (marked), within the job's bound.
void job_log_response(const std::string& text, size_t raw = 0);
// The job is over: the closing line of what was left out, when anything
// was; the next job's responses are bounded anew.
void job_log_job_end();
// Ends the job, writes the closing time line and closes the log.
void job_log_close();

}  // namespace printpath
