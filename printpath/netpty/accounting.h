// netpty's accounting record, one line per block of job data read, its
// fields parted by ":":
//
//   field   form
//   job     the job's name ("-j"); outside text: what the locale prints
//           stands, any other byte and every ":" "\xNN", a backslash "\\",
//           a letter whose second byte is "\" (Big5, GBK, Shift_JIS)
//           "\xNN" byte by byte
//   user    the user ("-u", "-M"), as the job's name
//   bytes   bytes read since the start, decimal
//   start   the program's start as ctime gives it, without its newline;
//           it holds ":" itself and is the rest of the line
//
// A field never holds the separator as it came, so that the third ":"
// always ends the bytes, whatever name a user gives a job. The file begins
// with "--- <time> ---".
#pragma once

#include <string>

#include "runtime/outside_text.h"

namespace printpath {

// The record's line, with its line end.
std::string accounting_line(const OutsideText& job, const OutsideText& user, long long bytes,
                            const std::string& start);
}  // namespace printpath
