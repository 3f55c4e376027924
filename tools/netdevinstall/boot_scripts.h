// The boot scripts the installer writes: the hook block in /etc/rc.local
// that runs /etc/rc.corvane, and /etc/rc.corvane with one netpty line per
// network device. Both are rewritten whole under a lock (ReplaceFile).
#pragma once

#include <string>

#include "runtime/file_replace.h"

constexpr const char* RC_LOCAL = "/etc/rc.local";
constexpr const char* RC_CORVANE = "/etc/rc.corvane";

// The boot line that starts the netpty daemon of one device.
std::string netptyLine(const std::string& device, const std::string& printer, int port,
                       const std::string& host);

// word stands in text as a whole word: neither neighbour is a letter, a
// digit, ".", "_" or "-".
bool containsWord(const std::string& text, const std::string& word);
// rc.local already runs rc.corvane.
bool hasBootHook(const std::string& rcLocal);
// rc.local has a line that starts with the command exit: lines added at the
// end never run.
bool endsBeforeHook(const std::string& rcLocal);

// Reads a whole file by the rule for system files: 1 read, 0 missing, -1
// any other failure (errno set), -2 refused (LastPathRefusal says why).
int readScript(const char* path, std::string& text);

// Appends the hook block to rc.local under its lock, through a link the
// rule follows.
ReplaceResult appendBootHook();

// Appends the device's line to rc.corvane (made 0744 with its first line
// when missing) under its lock; REPLACE_DECLINED when the script already
// names the device.
ReplaceResult addDeviceLine(const std::string& device, const std::string& line);
