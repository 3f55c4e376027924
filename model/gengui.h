// Description files (.def, the GenGui container: quoted lines between the
// first "{" and the next "}", nestable comments), the printer-type table of
// printers.def, the picture directories and the port-mode names.
#pragma once

#include <cstdint>

#include "runtime/string_vector.h"

constexpr long GENGUI_MAX_SIZE = 100000;

// Lines of a description file ending with an empty string; held until the
// next call. Null after a message (775, 776, 777, 320); a null path only
// frees the held lines.
char** read_def_file(const char* path);

// The body lines of a text, each an owned copy, ending with ""; null when
// the text has no complete body. Freed with StringVectorFree.
StringVector* split_def_strings(const char* text);

const char* get_pixmap_dir();
const char* get_icon_dir();

struct OpPanelDef;
struct FullGuiDef;

struct PrinterType {
    uint16_t id;
    char* directory;
    char* picture[3];
    OpPanelDef* panel;         // cached, null until first loaded
    bool panel_unreadable;     // its oppanel.def could not be used (reported once)
    FullGuiDef* picture_def;   // cached, null until first loaded
};

struct PrinterTypeTable {
    int count;
    PrinterType* rows;
};

PrinterTypeTable* get_printer_types();
void read_printer_types(PrinterTypeTable* table);
int find_printer_type(const PrinterTypeTable* table, uint16_t id);
int is_known_printer_type(uint16_t id);
const char* get_printer_type_dir(uint16_t id);
const char* get_printer_type_picture(uint16_t id, unsigned char level);
const char* port_mode_name(int mode);

// Tests and tools: the install-root prefix the directories are built from
// (empty on a host); resets the kept directories and the type table.
void set_model_root(const char* root);
