// The texts of the extended status lists, worked out without X: one item
// per error entry and per information entry (their long descriptions, as
// the server sent them: each list shows an item on one line), or the one
// item that stands for a printer without error entries.
#pragma once

#include <string>
#include <vector>

struct PrinterNode;

struct ExtStatusTexts {
    std::vector<std::string> errors;
    std::vector<std::string> information;
};

// The items for the printer's two lists; empty lists for a printer without
// a StatusNode.
ExtStatusTexts extended_status_texts(const PrinterNode* printer);
// Two model classes show their information entries in a list of their own.
bool has_information_list(int model_class);
