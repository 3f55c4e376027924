// The escape sequences a terminal sends for its arrow, editing and function
// keys: read whole after their ESC, so that none of their bytes is taken as
// a typed letter or digit.
#pragma once

#include <functional>

// How long the rest of a sequence may take after its ESC: terminals send a
// key's sequence in one write, a slow link may split it.
constexpr int SEQUENCE_WAIT_MS = 100;

// Reads the rest of the sequence whose ESC was just read; nothing after the
// sequence is read. next() gives the following byte, or -1 when none came
// within the wait (or the input ended). True when bytes followed (a key's
// sequence, taken whole); false for the Escape key alone.
bool readEscapeSequence(const std::function<int()>& next);
