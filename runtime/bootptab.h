// BOOTP entries: one entry per print server appended to the BOOTP server's
// table /etc/bootptab, created from the product's template when absent.
#pragma once

#include <cstdio>
#include <string>

// true when it failed (after its message).
bool AddBootptabEntry(const char* host, const char* nettype, const char* hwaddr,
                      const char* gateway, const char* subnet);
// "\n%s:ht=%s:ha=%s:ip=%s:sm=%s:gw=%s:\n"; null (after message 320) when
// memory runs out, or (after message 412) when it would exceed 1024
// characters. The caller frees the text.
char* FormatBootptabEntry(const char* host, const char* nettype, const char* hwaddr,
                          const char* address, const char* gateway, const char* subnet);
// true when an entry of the table is named host (its first line, not a
// comment and no continuation of the line before, begins with the name
// and ":"; names compared without regard to case, as host names are),
// read from the file's position to its end; also for more than kSystemFileLimit bytes
// (runtime/system_files.h), which are not read on.
bool BootptabHasHost(FILE* file, const char* host);
bool BootptabTextHasHost(const std::string& text, const char* host);
// Test seam: the table's and the template's paths (null: the installed ones).
void SetBootptabPathForTest(const char* path, const char* template_path);
