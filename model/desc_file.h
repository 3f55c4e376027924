// desc.file, the descriptions of the printer definition databases (lines
// "name=description"), kept as a pair list while the program runs.
#pragma once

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
// text file as the description of the database's base name plus ".b". The
// text file is taken only as a regular file of the user's (or root's) with
// one link, of at most kSystemFileLimit bytes; otherwise -1.
int AddPddDescription(const char* text_file, const char* database_path);
// Test seam: the path of desc.file (null: the installed one).
void SetDescFilePathForTest(const char* path);
