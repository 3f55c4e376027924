// The callback-name table that the printer windows' definitions name their
// actions from; the main window fills it once. It comes with the help
// window (xui/pending.cpp until then).
#pragma once

void fill_callback_names();
