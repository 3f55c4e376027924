// The graphical printer window of a printer type as its fullgui.def
// describes it: the records of the parsed file (FullGuiDef), the reader, the
// per-type cache and the accessors the window code builds from.
#pragma once

#include <cstdint>

#include "model/nodes.h"

// Place of the operator panel embedded in the window's first tab. Only x and
// y are used; the other fields are kept as read.
struct PanelPlacement {
    int x;
    int y;
    int height;
    int width;
    unsigned char flag;  // "YES"
    char* word1;
    char* word2;
};

// One picture button of a button bar.
struct ButtonDef {
    char* action;       // name in the callback-name table, e.g. "exit()"
    char* picture;      // face picture (icon directory)
    char* armed;        // pressed picture; null: derived from the face
    char* insensitive;  // insensitive picture; null: derived from the face
    int x;
    int y;
    unsigned char privileged;  // "YES": works only for a privileged user
};

struct ButtonBarDef {
    int x;
    int y;
    int height;
    int width;
    unsigned char scrolled;  // "YES": the bar sits in a scrolled window
    int count;
    ButtonDef* rows;  // count buttons (null when count is 0)
};

// An option tile: an installed option whose name begins with prefix.
struct StatusItemDef {
    char* prefix;
    char* picture;
    int tile_x;
    int tile_y;
    int picture_x;
    int picture_y;
    int label_x;  // size label; 0 in the short form
    int label_y;
    char* font;   // size-label font; null: the status info's default font
    unsigned char full_form;
};

struct StatusInfoDef {
    int x;
    int y;
    int height;
    int width;
    unsigned char flag;  // "YES"
    int count;
    StatusItemDef* rows;
    char* font;  // default font name
};

// One piece of a printer picture at one size, held in a PICTURE_SIZE node
// whose name is the piece's key. Stacking is -1 (upward), 0 or +1 (downward).
struct PicturePiece {
    char* picture;
    int x_stacking;
    int y_stacking;
    int x_offset;
    int y_offset;
    int x_overlap;
    int x_s;  // the "s" of the x word, kept
    int y_overlap;
    int y_s;  // the "s" of the y word, kept
    int height;
    int width;
    int layer;
    int x_position;
    int y_position;
};

// One picture board of the window.
struct GuiItemDef {
    int x;
    int y;
    int height;
    int width;
    unsigned char scrolled;
    int tiled_x;
    int tiled_y;
    int tiled_height;
    int tiled_width;
    int lines;        // picture lines that followed the item line
    int groups;       // picture groups on each picture line
    int size_budget;  // steers the picture size
    int logo_x;
    int logo_y;
    int label_x;
    int label_y;
    int label_height;  // the label is made 10 pixels taller
    int label_width;
    char* word;        // kept, not used
    char* label_font;
    // Size lists in ascending size number: STATUS_TABLE nodes named
    // "SIZE#<n>" whose data is a NodeList of the PICTURE_SIZE pieces of that
    // size in file order. The definition owns the lists and the pieces.
    NodeList* sizes;
};

struct PanelSection {
    int count;
    PanelPlacement* rows;
};
struct ButtonBarSection {
    int count;
    ButtonBarDef* rows;
};
struct StatusInfoSection {
    int count;
    StatusInfoDef* rows;
};
struct GuiItemSection {
    int count;
    GuiItemDef* rows;
};

// A read definition has all four sections; a failed read leaves them null.
struct FullGuiDef {
    int board_height;
    int board_width;
    int spare;  // the header's seventh number
    PanelSection* panels;
    ButtonBarSection* bars;
    StatusInfoSection* infos;
    GuiItemSection* items;
};

struct FullGuiRect {
    int x;
    int y;
    int height;
    int width;
};

// ---- cache and accessors -----------------------------------------------------
// Every accessor takes the printer type id (the printer's model class) and
// answers 0 or null when the type has no definition. Row accessors check i
// against the section's count (null beyond it).

// The type's definition, read from <type directory>/fullgui.def at its first
// use and kept in the type's row of the printer-type table (with the
// no-cache switch, read again at every call). Null after message 440 for a
// type printers.def does not list, or when the file is missing or corrupt
// (the reader's messages; such a type is read again at its next use).
FullGuiDef* getFullGuiDef(uint16_t type);
int fullGuiBoardHeight(uint16_t type);
int fullGuiBoardWidth(uint16_t type);
int fullGuiPanelCount(uint16_t type);
int fullGuiBarCount(uint16_t type);
int fullGuiStatusInfoCount(uint16_t type);
int fullGuiItemCount(uint16_t type);
const PanelPlacement* fullGuiPanel(uint16_t type, int i);
const ButtonBarDef* fullGuiBar(uint16_t type, int i);
const StatusInfoDef* fullGuiStatusInfo(uint16_t type, int i);
const GuiItemDef* fullGuiItem(uint16_t type, int i);
FullGuiRect fullGuiPanelRect(uint16_t type, int i);
FullGuiRect fullGuiBarRect(uint16_t type, int i);
FullGuiRect fullGuiStatusInfoRect(uint16_t type, int i);
// {0, 0, height, width} of GUI item i.
FullGuiRect fullGuiItemRect(uint16_t type, int i);
// The first status item of status-info row i whose prefix equals name.
const StatusItemDef* findStatusItem(uint16_t type, int i, const char* name);

// Frees every cached definition and those made under the no-cache switch
// (program end, tests); the printer-type table itself stays. Call it before
// the type table is reset (set_model_root), which does not free them.
void free_full_gui_defs();

// ---- reader --------------------------------------------------------------------
// Fills an empty definition from the type's fullgui.def; 0, or -1 with the
// definition left empty after the reader's message (774 for a corrupt file,
// the GenGui reader's for a missing or unreadable one).
int readFullGuiDef(FullGuiDef* def, uint16_t type);
// The same from a named file.
int readFullGuiDefFile(FullGuiDef* def, const char* path);

// One PICTURE_SIZE node named key (null when memory runs out). The size, x
// and y words are read as they stand (the reader lower-cases them first).
NodePtr* createPicturePiece(const char* key, const char* size_word, const char* x_word,
                            const char* y_word, const char* picture);
// The size number of a size list node ("SIZE#<n>").
int size_list_number(const NodePtr* size_list);

// Frees the op-panel, button-bar and status-info sections and clears them.
void free_picture_def(FullGuiDef* def);
// Frees all four sections, leaving the definition empty (not the record).
void clear_full_gui_def(FullGuiDef* def);
// Frees the record with everything in it; null does nothing.
void free_full_gui_def(FullGuiDef* def);
