// Text laid out in a terminal's cells: the columns of the character pages
// and of the lists are counted in cells (two for a wide character, none for
// a mark drawn on the one before it), filled with blanks and cut only
// between whole characters, never inside one or inside a written-out form.
#pragma once

#include <cstddef>
#include <string>

// Outside text (a printer's name, a model, a status, a host name) as a
// terminal shows it: what may stand as typed, every other byte "\xNN" and a
// backslash of the text "\\" (runtime/visible.h, VisibleForm::Escaped).
// The same form goes into every message that carries outside text, so
// that a name never breaks a message's lines nor passes for another one.
std::string TerminalName(const char* text);
std::string TerminalName(const std::string& text);
// An outside character for the "%c" of a message (a printer's port): as it
// is when it is a printable ASCII character, else "?".
char TerminalPort(char port);

// The texts below are shown text: made visible by a form of
// runtime/visible.h, so that they hold only characters that stand, written-
// out bytes ("\xNN") and written-out backslashes ("\\").

// The cells the text takes.
size_t TerminalCells(const std::string& shown);
// The text cut to at most that many cells (not filled).
std::string TerminalCut(const std::string& shown, size_t cells);
// The longest end of the text that takes at most that many cells.
std::string TerminalTail(const std::string& shown, size_t cells);
// The text in exactly that many cells: cut and filled with blanks. A text
// that does not fit and is marked gets ">" in its last cell: a field whose
// last cell holds ">" shows the beginning of a longer text (the blanks
// before the mark may fill the room of a wide character), any other field
// a whole text.
std::string TerminalField(const std::string& shown, size_t cells, bool markCut = false);
