// Printer selection: which printers are on view (and monitored), the
// printer whose panel or window is open, saving a selection as a printer
// view file, and choosing printers by a name or address pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HostRecord;

// A selection: selection[0] printer numbers follow.
void apply_printer_selection(const unsigned* selection);
// Set by the X front end once it has drawn its printer list: before that a
// selection changes nothing.
void setPrinterListDrawn(unsigned char drawn);
unsigned char printerListDrawn();

void set_current_printer_id(uint32_t number);
uint32_t current_printer_id();

// Writes the selected printers of the list of all printers (in its order)
// to a new view file; message 2379 when written, 2787 when not.
void save_printer_view(const unsigned* selection, const char* file_name,
                       const HostRecord* server_host);

// Selects the printers whose host name (mode 1), name (mode 2) or address
// (mode 3) matches the pattern ("*" any run of characters).
void select_printers(int mode, const char* pattern);
std::vector<std::string> split_pattern(const char* pattern, bool address);
bool match_pattern(const std::vector<std::string>& pieces, const char* name);
bool match_address_pattern(const std::vector<std::string>& pieces, const unsigned char ip[4]);
