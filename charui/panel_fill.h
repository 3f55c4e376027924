// The operator panel of a printer type laid out on its character grid: the
// screens with their text in boxes, the lights with their names and the
// numbered keys, from the type's definition and the last panel report.
#pragma once

#include <vector>

#include "charui/printer_line.h"
#include "runtime/outside_field.h"

struct OpPanelDef;

// Fills the grid (made R x Q for the definition) from the panel text (the
// print server's, each byte a cell of its own rule) and attribute bytes
// (either may be null before the first report). The result
// is the key map: entry k (1 to the number of keys) holds the code of the
// key numbered k; entry 0 is unused.
std::vector<int> fillPanelGrid(PanelGrid& grid, const OpPanelDef* definition, OutsideRef text,
                               const unsigned char* attributes);
