// The operator-panel model and the reader of oppanel.def.
//
// oppanel.def (GenGui lines in the printer type's directory; decimal
// numbers separated by blanks; a line may carry more numbers than read):
//   header  "rows columns S L K N"      character grid, counts of screens,
//                                        LEDs, keys and sounds
//   S x     "rows cols col row x y textlen textoff attrlen attroff M fonts"
//           then M map lines "raw state"; fonts: "normal[,underline]"
//   L x     "col row p1..p6 indicator len off M lcol lrow label"
//           then M map lines
//   K x     "flag code col row p1..p6 lcol lrow label"
//   N x     "len off M" then M map lines
// The text fields (fonts, labels) run from their first character to the end
// of the line. Lines after the last group are ignored.
// The six picture numbers p1..p6 (the X panel window's two layouts):
//   LED: size %, label width % (character cells: the light's size and its
//        label's width, in per cent of a cell), x, y, width, height (on the
//        panel picture)
//   key: height %, width % (character cells), x, y, height, width (picture)
#include "model/oppanel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "model/gengui.h"
#include "model/model_hooks.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// Bounds of what a definition may describe; larger values make the file
// corrupt rather than an allocation or an index out of reach.
constexpr int kMaxElements = 1000;
constexpr int kMaxMaps = 1000;
constexpr int kMaxPanelBytes = 100000;

// Definitions read with "-nocache": kept, since the front ends may still
// point into them.
std::vector<OpPanelDef*> uncached;

// ---- line scanning -------------------------------------------------------------------

// Reads n decimal ints from the start of the line (blanks before each);
// *rest is what follows. False when a number is missing or out of range.
bool scanInts(const char* line, int* out, int n, const char** rest = nullptr)
{
    const char* p = line;
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || v < INT_MIN || v > INT_MAX)
            return false;
        out[i] = int(v);
        p = end;
    }
    if (rest)
        *rest = p;
    return true;
}

// The text field after the numbers: from its first non-blank character to
// the end of the line; null when the line has none.
const char* textField(const char* rest)
{
    rest += std::strspn(rest, " \t");
    return *rest ? rest : nullptr;
}

struct LineReader {
    char** lines;
    size_t at = 0;
    // The next line, or null at the end of the lines.
    const char* next()
    {
        const char* line = lines[at];
        if (line == nullptr || *line == '\0')
            return nullptr;
        ++at;
        return line;
    }
};

bool validSpan(const PanelSpan& s)
{
    return s.offset >= 0 && s.length >= 0 && s.map_count >= 0 && s.map_count <= kMaxMaps &&
           s.offset + s.length <= kMaxPanelBytes;
}

bool readMaps(LineReader& r, PanelSpan& span)
{
    if (!validSpan(span))
        return false;
    if (span.map_count == 0)
        return true;
    span.map = static_cast<PanelMapEntry*>(alloc_memory(sizeof(PanelMapEntry) * size_t(span.map_count)));
    if (!span.map)
        return false;
    for (int i = 0; i < span.map_count; ++i) {
        const char* line = r.next();
        int pair[2];
        if (!line || !scanInts(line, pair, 2))
            return false;
        span.map[i] = {pair[0], pair[1]};
    }
    return true;
}

bool readScreen(LineReader& r, ScreenDef& s)
{
    const char* line = r.next();
    int n[11];
    const char* rest = nullptr;
    if (!line || !scanInts(line, n, 11, &rest))
        return false;
    const char* fonts = textField(rest);
    if (!fonts)
        return false;
    s.rows = n[0];
    s.columns = n[1];
    s.grid_column = n[2];
    s.grid_row = n[3];
    s.picture_x = n[4];
    s.picture_y = n[5];
    s.picture_rows = n[0];
    s.picture_columns = n[1];
    s.text = {n[7], n[6], 0, nullptr};
    s.attributes = {n[9], n[8], n[10], nullptr};
    const char* comma = std::strchr(fonts, ',');
    if (comma == nullptr || comma[1] == '\0') {
        s.font = strndup(fonts, comma ? size_t(comma - fonts) : std::strlen(fonts));
        s.underline_font = dup_string(s.font);
    } else {
        s.font = strndup(fonts, size_t(comma - fonts));
        s.underline_font = dup_string(comma + 1);
    }
    return s.font && s.underline_font && validSpan(s.text) && readMaps(r, s.attributes);
}

bool readLed(LineReader& r, LedDef& d)
{
    const char* line = r.next();
    int n[14];
    const char* rest = nullptr;
    if (!line || !scanInts(line, n, 14, &rest))
        return false;
    const char* label = textField(rest);
    if (!label)
        return false;
    d.grid_column = n[0];
    d.grid_row = n[1];
    std::memcpy(d.picture, n + 2, sizeof d.picture);
    d.indicator = n[8] != 0 ? 1 : 0;
    d.state = {n[10], n[9], n[11], nullptr};
    d.label_column = n[12];
    d.label_row = n[13];
    d.label = dup_string(label);
    return d.label && readMaps(r, d.state);
}

bool readKey(LineReader& r, KeyDef& k)
{
    const char* line = r.next();
    int n[12];
    const char* rest = nullptr;
    if (!line || !scanInts(line, n, 12, &rest))
        return false;
    const char* label = textField(rest);
    if (!label)
        return false;
    k.flag = static_cast<unsigned char>(n[0]);
    k.code = n[1];
    k.grid_column = n[2];
    k.grid_row = n[3];
    std::memcpy(k.picture, n + 4, sizeof k.picture);
    k.label_column = n[10];
    k.label_row = n[11];
    k.label = dup_string(label);
    return k.label != nullptr;
}

bool readSound(LineReader& r, PanelSpan& s)
{
    const char* line = r.next();
    int n[3];
    if (!line || !scanInts(line, n, 3))
        return false;
    s = {n[1], n[0], n[2], nullptr};
    return readMaps(r, s);
}

template <typename Section, typename Item>
Section* makeSection(int count)
{
    Section* section = static_cast<Section*>(alloc_memory(sizeof(Section)));
    if (!section)
        return nullptr;
    section->count = count;
    if (count > 0) {
        section->items = static_cast<Item*>(alloc_memory(sizeof(Item) * size_t(count)));
        if (!section->items) {
            free_memory(section);
            return nullptr;
        }
    }
    return section;
}

void freeSpan(PanelSpan& s)
{
    free_memory(s.map);
    s.map = nullptr;
}

std::string definitionPath(uint16_t type)
{
    const char* dir = get_printer_type_dir(type);
    return std::string(dir ? dir : get_pixmap_dir()) + "/oppanel.def";
}

PrinterType* typeRow(uint16_t type)
{
    PrinterTypeTable* table = get_printer_types();
    int i = find_printer_type(table, type);
    return i < 0 ? nullptr : &table->rows[i];
}

// Panel bytes 0x80 to 0xFF: code page 850 to ISO 8859-1, 0x88 where a
// character has no ISO 8859-1 form.
const unsigned char kCharmap[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x88,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBF, 0xAE, 0x88, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB, 0x88,
    0x88, 0x88, 0x88, 0x88, 0xC1, 0xC2, 0xC0, 0xA9, 0x88, 0x88, 0x88, 0x88, 0xA2, 0xA5, 0x88, 0x88,
    0x88, 0x88, 0x88, 0x88, 0x88, 0xE3, 0xC3, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xA4, 0xF0,
    0xD0, 0xCB, 0xC8, 0xB9, 0xCD, 0xCE, 0xCF, 0x88, 0x88, 0x88, 0x88, 0xA6, 0xCC, 0x88, 0xD3, 0xDF,
    0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0xAF, 0xB4, 0xAD, 0xB1,
    0x88, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0xA8, 0xB7, 0xB9, 0xB3, 0xB2, 0x88, 0x88, 0x7F, 0x7F,
};

}  // namespace

// ---- definitions --------------------------------------------------------------------

bool parse_oppanel_lines(OpPanelDef* def, char** lines)
{
    if (!def || !lines)
        return false;
    LineReader r{lines};
    const char* header = r.next();
    int h[6];
    if (!header || !scanInts(header, h, 6))
        return false;
    for (int i = 2; i < 6; ++i)
        if (h[i] < 0 || h[i] > kMaxElements)
            return false;
    def->grid_rows = h[0];
    def->grid_columns = h[1];
    def->screens = makeSection<ScreenSection, ScreenDef>(h[2]);
    def->leds = makeSection<LedSection, LedDef>(h[3]);
    def->keys = makeSection<KeySection, KeyDef>(h[4]);
    def->sounds = makeSection<SoundSection, PanelSpan>(h[5]);
    bool ok = def->screens && def->leds && def->keys && def->sounds;
    for (int i = 0; ok && i < h[2]; ++i)
        ok = readScreen(r, def->screens->items[i]);
    for (int i = 0; ok && i < h[3]; ++i)
        ok = readLed(r, def->leds->items[i]);
    for (int i = 0; ok && i < h[4]; ++i)
        ok = readKey(r, def->keys->items[i]);
    for (int i = 0; ok && i < h[5]; ++i)
        ok = readSound(r, def->sounds->items[i]);
    if (!ok)
        free_oppanel_def(def);
    return ok;
}

void read_oppanel_def(OpPanelDef* def, uint16_t type)
{
    std::string path = definitionPath(type);
    char** lines = read_def_file(path.c_str());
    if (!lines)
        return;
    if (!parse_oppanel_lines(def, lines))
        NLSShow(msg::QVopBad, MESSAGE_INFO, "Corrupt OpPanel", nullptr, path.c_str());
    read_def_file(nullptr);
}

void free_oppanel_def(OpPanelDef* def)
{
    if (!def)
        return;
    if (def->screens) {
        for (int i = 0; i < def->screens->count && def->screens->items; ++i) {
            ScreenDef& s = def->screens->items[i];
            free(s.font);
            free(s.underline_font);
            freeSpan(s.text);
            freeSpan(s.attributes);
        }
        free_memory(def->screens->items);
        free_memory(def->screens);
    }
    if (def->leds) {
        for (int i = 0; i < def->leds->count && def->leds->items; ++i) {
            free(def->leds->items[i].label);
            freeSpan(def->leds->items[i].state);
        }
        free_memory(def->leds->items);
        free_memory(def->leds);
    }
    if (def->keys) {
        for (int i = 0; i < def->keys->count && def->keys->items; ++i)
            free(def->keys->items[i].label);
        free_memory(def->keys->items);
        free_memory(def->keys);
    }
    if (def->sounds) {
        for (int i = 0; i < def->sounds->count && def->sounds->items; ++i)
            freeSpan(def->sounds->items[i]);
        free_memory(def->sounds->items);
        free_memory(def->sounds);
    }
    def->screens = nullptr;
    def->leds = nullptr;
    def->keys = nullptr;
    def->sounds = nullptr;
}

OpPanelDef* load_oppanel_def(uint16_t type)
{
    PrinterType* row = typeRow(type);
    if (!row) {
        NLSShow(msg::GENprintertype, MESSAGE_INFO, "Unknown Printer", nullptr, int(type));
        return nullptr;
    }
    bool nocache = IsNoCache() != 0;
    if (row->panel && !nocache)
        return row->panel;
    // A file that could not be used has had its message: the panel's sizes,
    // screens and lights read no definition without another one.
    if (row->panel_unreadable && !nocache)
        return nullptr;
    OpPanelDef* def = static_cast<OpPanelDef*>(alloc_memory(sizeof(OpPanelDef)));
    if (def) {
        read_oppanel_def(def, type);
        if (!def->screens) {
            free_memory(def);
            def = nullptr;
        }
    }
    if (nocache) {
        if (def)
            uncached.push_back(def);
    } else {
        row->panel = def;
        row->panel_unreadable = def == nullptr;
    }
    return def;
}

OpPanelDef* get_oppanel_def(uint16_t type)
{
    return load_oppanel_def(type);
}

namespace {

// The definition the accessors read: none, without a message, for a type
// printers.def does not list; opening the panel (get_oppanel_def) reports
// that type once.
OpPanelDef* listedDefinition(uint16_t type)
{
    return typeRow(type) ? load_oppanel_def(type) : nullptr;
}

}  // namespace

bool printer_type_has_panel(uint16_t type)
{
    PrinterType* row = typeRow(type);
    if (!row)
        return false;
    if (row->panel)
        return true;
    std::string path = std::string(row->directory) + "/oppanel.def";
    return access(path.c_str(), F_OK) == 0;
}

bool printer_offers_panel(const PrinterNode* printer)
{
    return printer && printer->info && (printer->info->features & REG_OPPANEL) &&
           printer_type_has_panel(printer->info->model_class);
}

void reset_oppanel_defs()
{
    for (OpPanelDef* def : uncached) {
        free_oppanel_def(def);
        free_memory(def);
    }
    uncached.clear();
}

int get_screen_count(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->screens ? def->screens->count : 0;
}

int get_led_count(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->leds ? def->leds->count : 0;
}

int get_key_count(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->keys ? def->keys->count : 0;
}

int get_sound_count(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->sounds ? def->sounds->count : 0;
}

const ScreenDef* get_screen_def(uint16_t type, int i)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->screens && i >= 0 && i < def->screens->count ? &def->screens->items[i]
                                                                    : nullptr;
}

const LedDef* get_led_def(uint16_t type, int i)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->leds && i >= 0 && i < def->leds->count ? &def->leds->items[i] : nullptr;
}

const KeyDef* get_key_def(uint16_t type, int i)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->keys && i >= 0 && i < def->keys->count ? &def->keys->items[i] : nullptr;
}

const PanelSpan* get_sound_def(uint16_t type, int i)
{
    OpPanelDef* def = listedDefinition(type);
    return def && def->sounds && i >= 0 && i < def->sounds->count ? &def->sounds->items[i]
                                                                  : nullptr;
}

int get_panel_text_length(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    int length = 0;
    for (int i = 0; def && def->screens && i < def->screens->count; ++i) {
        const PanelSpan& s = def->screens->items[i].text;
        if (s.offset + s.length > length)
            length = s.offset + s.length;
    }
    return length;
}

int get_panel_attribute_length(uint16_t type)
{
    OpPanelDef* def = listedDefinition(type);
    int length = 0;
    for (int i = 0; def && def->screens && i < def->screens->count; ++i) {
        const PanelSpan& s = def->screens->items[i].attributes;
        if (s.offset + s.length > length)
            length = s.offset + s.length;
    }
    for (int i = 0; def && def->leds && i < def->leds->count; ++i) {
        const PanelSpan& s = def->leds->items[i].state;
        if (s.offset + s.length > length)
            length = s.offset + s.length;
    }
    return length;
}

// ---- a printer's panel --------------------------------------------------------------

namespace {
// Every PanelNode made and not freed: few printers have one, so that the
// panels due for drawing are found without a walk of the printers.
std::unordered_set<const PanelNode*> madePanels;
}  // namespace

bool any_panel_to_draw()
{
    for (const PanelNode* panel : madePanels)
        if ((panel->open_on_screen || panel->in_graphical_window) && panel->dirty)
            return true;
    return false;
}

void forget_panel_node(const PanelNode* panel)
{
    madePanels.erase(panel);
}

NodePtr* create_panel_node(uint16_t type)
{
    PanelNode* panel = static_cast<PanelNode*>(alloc_memory(sizeof(PanelNode)));
    if (!panel)
        return nullptr;
    madePanels.insert(panel);
    panel->dirty = 1;
    panel->printer_type = type;
    panel->text_length = get_panel_text_length(type);
    panel->attribute_length = get_panel_attribute_length(type);
    NodePtr* node = create_node_ptr(PANEL, panel, "PANEL");
    if (!node)
        free_panel_node(panel);
    return node;
}

void set_panel_type(PanelNode* panel, uint16_t type)
{
    if (!panel || panel->printer_type == type)
        return;
    panel->printer_type = type;
    free(panel->text.bytes());
    free(panel->attributes);
    panel->text = nullptr;
    panel->attributes = nullptr;
    panel->text_length = get_panel_text_length(type);
    panel->attribute_length = get_panel_attribute_length(type);
    panel->dirty = 1;
}

void forget_panel_report(PanelNode* panel)
{
    if (!panel)
        return;
    free(panel->text.bytes());
    free(panel->attributes);
    panel->text = nullptr;
    panel->attributes = nullptr;
    panel->dirty = 1;
}

void update_panel_node(PanelNode* panel, const CurrentPanel* reply, PrinterNode* printer)
{
    if (!panel || !reply || panel->printer_type == 0)
        return;
    panel->rows = reply->rows;
    panel->columns = reply->cols;
    panel->lock_state = reply->lock_state;

    free(panel->text.bytes());
    panel->text = nullptr;
    if (panel->text_length > 0 && reply->screen.bytes()) {
        size_t length = size_t(panel->text_length);
        char* text = static_cast<char*>(malloc(length + 1));
        if (text) {
            std::memset(text, ' ', length);
            text[length] = '\0';
            size_t have = size_t(reply->rows) * size_t(reply->cols);
            std::memcpy(text, reply->screen.bytes(), have < length ? have : length);
        }
        panel->text = text;
    }

    free(panel->attributes);
    panel->attributes = nullptr;
    if (panel->attribute_length > 0 && reply->attributes) {
        size_t length = size_t(panel->attribute_length);
        panel->attributes = static_cast<unsigned char*>(calloc(length + 1, 1));
        if (panel->attributes) {
            // A reply with fewer attribute bytes than the layout leaves the
            // rest 0 (state 1).
            size_t have = reply->attributes_length;
            std::memcpy(panel->attributes, reply->attributes, have < length ? have : length);
        }
    }

    panel->dirty = 1;
    normalize_panel_text(panel);
    ShowPanelLockState(panel->lock_state, printer);
}

char* get_screen_text(const char* panel_text, const PanelSpan* span)
{
    int length = span && span->length > 0 ? span->length : 0;
    char* out = static_cast<char*>(malloc(size_t(length) + 1));
    if (!out)
        return nullptr;
    std::memset(out, ' ', size_t(length));
    out[length] = '\0';
    if (panel_text) {
        size_t have = std::strlen(panel_text);
        size_t from = span ? size_t(span->offset) : 0;
        for (size_t i = 0; i < size_t(length) && from + i < have; ++i)
            out[i] = panel_text[from + i];
    } else {
        static const char wait[] = "Please Wait...";
        std::memcpy(out, wait, std::min(sizeof wait - 1, size_t(length)));
    }
    return out;
}

int map_state_value(const PanelSpan* span, int value)
{
    if (!span || !span->map || value == 0)
        return 1;
    for (int i = 0; i < span->map_count; ++i)
        if (span->map[i].value == value)
            return span->map[i].state;
    return 1;
}

int* get_span_states(const unsigned char* bytes, const PanelSpan* span, int n)
{
    if (n <= 0)
        return nullptr;
    int* states = static_cast<int*>(malloc(sizeof(int) * size_t(n)));
    if (!states)
        return nullptr;
    for (int i = 0; i < n; ++i)
        states[i] = 1;
    if (bytes && span && span->length >= 1)
        for (int i = 0; i < span->length && i < n; ++i)
            states[i] = map_state_value(span, bytes[span->offset + i]);
    return states;
}

const unsigned char* get_panel_charmap()
{
    static unsigned char* copy = nullptr;
    if (!copy) {
        copy = static_cast<unsigned char*>(malloc(sizeof kCharmap));
        if (!copy)
            return kCharmap;
        std::memcpy(copy, kCharmap, sizeof kCharmap);
    }
    return copy;
}

void normalize_panel_text(PanelNode* panel)
{
    if (!panel || !panel->text.bytes())
        return;
    char* text = panel->text.bytes();
    bool japanese = std::strcmp(NLSLanguage(), "ja") == 0;
    const unsigned char* map = get_panel_charmap();
    // The whole text, so that a zero byte from the printer neither hides
    // what follows it nor cuts the text short: it becomes a blank. The other
    // control bytes stay, for the boards to show as the panel has them (the
    // character page as the replacement mark, the X boards as marked letters).
    for (int i = 0; i < panel->text_length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && !japanese)
            text[i] = char(map[c - 0x80]);
        else if (c == 0)
            text[i] = ' ';
    }
}
