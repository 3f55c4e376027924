// Text laid out in a terminal's cells: the columns of the character pages
// and of the lists are counted in cells (two for a wide character, none for
// a mark drawn on the one before it), filled with blanks and cut only
// between whole characters, never inside one or inside a written-out form.
#pragma once

#include <cstddef>
#include <string>

// The texts below are shown text: made visible by a form of
// runtime/visible.h (outside text by OutsideText::terminal,
// runtime/outside_text.h), so that they hold only characters that stand,
// written-out bytes ("\xNN") and written-out backslashes ("\\").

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
