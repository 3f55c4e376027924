// What the supplies page shows for a printer, worked out from the supply
// level table without touching X: the level index of a ratio and the
// page's widgets (separators, framed form, labels, level pictures with
// their bubble texts) in the order they are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NodePtr;

// r x 10 + 0.5, truncated, limited to 1 ... 10.
int supply_level_index(double ratio);

struct SupplyWidget {
    enum Kind { HSeparator, VSeparator, Form, FormLabel, Label, Picture };
    Kind kind;
    int x;
    int y;
    int width;   // separators and form
    int height;  // separators and form
    std::string text;     // labels: the text shown; pictures: the picture name
    std::string bubble;   // pictures: the bubble-help text ("" for none)
};

// The widgets of the supplies page of a printer of that model class and
// number; full_gui is the printer's "Full GUI" node (for the supplies'
// names), may be null. Empty for other model classes, for numbers outside
// the level table and when the first supply reports no total.
std::vector<SupplyWidget> plan_supplies_page(int model_class, uint32_t number,
                                             const NodePtr* full_gui);
