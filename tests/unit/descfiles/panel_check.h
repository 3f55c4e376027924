// A check of operator-panel descriptions (oppanel.def) against their line
// format and the layout rules of the installed panels, independent of the
// panel reader of the model.
#pragma once

#include <string>
#include <vector>

struct PanelSummary {
    int gridRows = 0, gridColumns = 0;
    int screens = 0, leds = 0, keys = 0, sounds = 0;
    int textLength = 0;       // largest offset + length of the screens' text spans
    int attributeLength = 0;  // the same over the screens' attribute and LED state spans
    std::vector<std::string> labels;  // LED and key labels in file order
};

// Checks the lines of one oppanel.def (read_def_file's array, ending with
// ""); returns the problems found, none for a sound file.
std::vector<std::string> checkPanelLines(char** lines, PanelSummary& summary);
