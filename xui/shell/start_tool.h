// The programs that menu items of the full manager start: this program's
// list and change commands, the menu-driven front end and the product's
// other tools, each with the server's host and the display.
#pragma once

#include <string>
#include <vector>

// The argument vector for menu item id (argument 0 the program's installed
// path): "-S" and host when the program takes a server and host is not
// empty, the item's own options, then "-display" and display. Empty for an
// id that starts no program.
std::vector<std::string> tool_arguments(int id, const char* host, const char* display);
