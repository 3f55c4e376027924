// Small utilities of the main program: base names, reading a file into
// lines, host names to dotted addresses, the decimal separator, integer
// powers, the path of server.list, and desc.file, the descriptions of the
// printer definition databases (lines "name=description").
#pragma once

#include "runtime/string_vector.h"

// A new copy (malloc) of the part after the last "/".
char* BaseName(const char* path);
// Each line, newline included, in pieces of at most 1023 characters; 0, or
// -1 when the file cannot be opened or closed. *lines is new in both cases.
int ReadLines(const char* path, StringVector** lines);
// The text itself for a dotted IPv4 address, else the host's first address
// in a static buffer; null when the name does not resolve.
const char* host_to_dotted_address(const char* text);
const char* GetDecimalChar();
long IntPower(long base, int exponent);
const char* ServerListPath();

struct PairList;

// The pairs read from desc.file so far.
PairList* DescPairs();
// Appends the pairs of desc.file; a missing file leaves them unchanged.
// Lines without "=" name no database and are skipped.
void ReadDescFile();
// A new copy (free) of that name's description, taken out of the pairs;
// null when there is none.
char* RemoveDescEntry(const char* name);
// Writes the pairs to desc.file in place of the old file; 0 or -1.
int WriteDescFile();
// Reads desc.file, sets or appends the pair and writes the file; 0 or -1.
int SetDescEntry(const char* name, const char* description);
// Stores the text after "DESCRIPTION:" and one further character of the
// text file as the description of the database's base name plus ".b".
int AddPddDescription(const char* text_file, const char* database_path);
// Test seam: the path of desc.file (null: the installed one).
void SetDescFilePathForTest(const char* path);
