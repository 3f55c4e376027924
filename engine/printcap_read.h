// The entries of a printcap text as the two spoolers read them (BSD lpd and
// LPRng differ on comments and continuation): which lines an entry is read
// from, its names and the entries it includes with tc=. The checks of the
// queues' blocks look at a text through both readings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class PrintcapReading { Bsd, LPRng };

struct PrintcapEntry {
    std::vector<size_t> lines;          // the lines it is read from, in order
    std::vector<std::string> names;     // its names, the primary one first
    std::vector<std::string> includes;  // the names its tc= fields include
};

// Splits a text into lines, each keeping its newline (a last line without
// one is kept as it is).
std::vector<std::string> printcapLines(const std::string& text);

// The entries one spooler reads from the lines, in order.
std::vector<PrintcapEntry> readPrintcapEntries(const std::vector<std::string>& lines,
                                               PrintcapReading reading);
// The entries of both readings (an entry both read alike appears twice).
std::vector<PrintcapEntry> readPrintcapEntries(const std::vector<std::string>& lines);
