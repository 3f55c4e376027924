// The operator-panel model: a printer type's panel layout read from its
// oppanel.def (cached per type), each printer's current panel (PanelNode,
// the node "PANEL" among its children), the application of the server's
// panel replies, and the accessors the front ends lay a panel out with.
#pragma once

#include <cstdint>

#include "client/qvapi.h"
#include "model/nodes.h"

struct PanelMapEntry {
    int value;  // raw value in the panel bytes
    int state;  // what the front ends draw for it
};

// A slice of the panel's text or attribute bytes and the map of its values.
struct PanelSpan {
    int offset;
    int length;
    int map_count;
    PanelMapEntry* map;
};

struct ScreenDef {
    int grid_column, grid_row;
    int rows, columns;
    int picture_x, picture_y;
    int picture_rows, picture_columns;
    char* font;
    char* underline_font;
    PanelSpan text;
    PanelSpan attributes;
};

struct LedDef {
    int grid_column, grid_row;
    int picture[6];
    int label_column, label_row;
    int spare[2];
    char* label;  // "*..." for none
    unsigned char indicator;
    PanelSpan state;
};

struct KeyDef {
    int grid_column, grid_row;
    int picture[6];
    int label_column, label_row;
    int spare[2];
    char* label;  // "*" for none
    unsigned char flag;
    int code;
};

struct ScreenSection { int count; ScreenDef* items; };
struct LedSection { int count; LedDef* items; };
struct KeySection { int count; KeyDef* items; };
struct SoundSection { int count; PanelSpan* items; };

struct OpPanelDef {
    int spare[2];
    int grid_rows, grid_columns;
    ScreenSection* screens;
    LedSection* leds;
    KeySection* keys;
    SoundSection* sounds;
};

// ---- definitions --------------------------------------------------------------------
// The type's definition (read on first use and kept, every time with
// "-nocache"); null after message 440 (type not in printers.def), 777
// (no file) or 779 (corrupt file). A file that could not be used is
// reported once: later calls answer null without a message.
OpPanelDef* load_oppanel_def(uint16_t printer_type);
OpPanelDef* get_oppanel_def(uint16_t printer_type);
void read_oppanel_def(OpPanelDef* definition, uint16_t printer_type);
// Reads a definition from the lines of an oppanel.def (read_def_file's
// array); false when they are corrupt (nothing is kept then).
bool parse_oppanel_lines(OpPanelDef* definition, char** lines);
void free_oppanel_def(OpPanelDef* definition);

// Whether the type has an operator panel: printers.def lists it and its
// directory holds an oppanel.def. Asks without a message.
bool printer_type_has_panel(uint16_t printer_type);
// Whether the printer's panel can be opened: its panel can be registered
// (REG_OPPANEL) and its type has a panel. The front ends offer no panel
// to any other printer.
bool printer_offers_panel(const PrinterNode* printer);

// The accessors below answer 0 or null for a type that printers.def does
// not list, without a message.
int get_screen_count(uint16_t printer_type);
int get_led_count(uint16_t printer_type);
int get_key_count(uint16_t printer_type);
int get_sound_count(uint16_t printer_type);
const ScreenDef* get_screen_def(uint16_t printer_type, int i);
const LedDef* get_led_def(uint16_t printer_type, int i);
const KeyDef* get_key_def(uint16_t printer_type, int i);
const PanelSpan* get_sound_def(uint16_t printer_type, int i);
// The largest offset + length of the screens' text spans, and of the
// screens' attribute spans and the LEDs' state spans.
int get_panel_text_length(uint16_t printer_type);
int get_panel_attribute_length(uint16_t printer_type);

// ---- a printer's panel --------------------------------------------------------------
// A new node "PANEL" (kind 11), not yet a child of any printer.
NodePtr* create_panel_node(uint16_t printer_type);
// Whether a panel open on a screen or in a graphical window has changed
// since it was drawn (a look at the panels made, not at every printer).
bool any_panel_to_draw();
// The panel is freed (free_panel_node).
void forget_panel_node(const PanelNode* panel);
// Fits a panel made for another printer type to this one: its text and
// attributes go (the next report brings them in the new type's sizes).
void set_panel_type(PanelNode* panel, uint16_t printer_type);
// Forgets the last report's text and attributes: a panel opened anew shows
// "Please Wait..." until its first report of this opening.
void forget_panel_report(PanelNode* panel);
// Applies a Current panel reply: size, lock state, text and attributes.
void update_panel_node(PanelNode* panel, const CurrentPanel* reply, PrinterNode* printer);
// A new text of exactly the span's length: the slice of the panel text, or
// "Please Wait..." padded with blanks while there is no text.
char* get_screen_text(const char* panel_text, const PanelSpan* span);
// A new array of n states (1 by default), the first mapped from the bytes.
int* get_span_states(const unsigned char* bytes, const PanelSpan* span, int n);
int map_state_value(const PanelSpan* span, int value);
// The panel character table for bytes 0x80 to 0xFF (128 entries): the
// print servers' code page in ISO 8859-1, the set the panel is shown in.
const unsigned char* get_panel_charmap();
// The panel's text through the table (but under the "ja" catalog), a zero
// byte a blank; other control bytes stay.
void normalize_panel_text(PanelNode* panel);

// Tests: forgets the definitions read with "-nocache".
void reset_oppanel_defs();
