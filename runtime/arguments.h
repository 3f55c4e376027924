// The main program's argument vector: every text in it comes from one pool
// that lives for the whole run, so arguments can be replaced and taken out
// without anyone owning a single text. The saved copy of the arguments
// restores the vector after the front-end start.
#pragma once

// A pooled copy of text (never freed; lives until the process ends).
char* ArgumentText(const char* text);

// A pooled vector of argc texts copied from argv, ended by null.
char** PoolArguments(int argc, char** argv);

// Keeps a copy of the first argc arguments; RestoreArguments puts them back
// for every index below *argc (argument count unchanged). No size limits.
void SaveArguments(int argc, char** argv);
void RestoreArguments(int* argc, char** argv);
