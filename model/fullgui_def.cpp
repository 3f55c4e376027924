// Reader of fullgui.def, the graphical printer window of a printer type, and
// the frees of its records.
//
// The file is a GenGui description file (read_def_file); its lines, in order,
// with no markers between sections:
//
//   line kind        fields (scanf style: %d a number, %s a word)        count
//   header           %d %d %d %d %d %d %d: board height, board width,    1
//                    P, B, S, G, (unused)
//   op panel         %d %d %d %d %s %s %s: x y height width flag w1 w2   P
//   button bar       %d %d %d %d %s %d: x y height width scrolled N      B
//     button         long  %s %s %s %s %d %d %s: action picture armed    N per bar
//                          insensitive x y privileged
//                    short %s %s %d %d %s: action picture x y privileged
//   status info      %d %d %d %d %s %d %s: x y height width flag M font  S
//     status item    full  %s %s %d %d %d %d %d %d %s: prefix picture    M per info
//                          tileX tileY picX picY labelX labelY font
//                    short %s %s %d %d %d %d *: the last word must be "*"
//   GUI item         %d %d %d %d %s %d %d %d %d %d %d %d %d %d %d %d %d  G
//                    %d %s %s: x y height width scrolled tiledX tiledY
//                    tiledHeight tiledWidth L K budget logoX logoY
//                    labelX labelY labelHeight labelWidth word font
//     picture line   KEY then K groups "SIZE X Y PICTURE", one blank      L per item
//                    between words (groups are found by counting blanks)
//
// Flags are set only by the word "YES". "*" names no picture or font. A font
// is the rest of the line from the font word on. The size, x and y words are
// lower-cased; each is letters followed by numbers: size word s (size
// number), h (height), w (width), o (layer); x and y words p (position),
// c ("+" stacks downward, "-" upward), o (offset), f (overlap), s (kept).
// A letter's value is the number right after its first occurrence (0 when
// absent); an s of the size word or a p of 0 takes the word's leading number
// instead, so "2h40" is size 2 and "120" position 120.
//
// Every count is checked against the lines (or, for K, the words) that
// follow it before anything is read or allocated for it; a line that does
// not match its format makes the whole file corrupt (message 774).
#include "model/fullgui_def.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/gengui.h"
#include "model/memory.h"
#include "model/trace.h"
#include "runtime/nls.h"

namespace {

// Reads numbers and words from a line the way sscanf's "%d" and "%s" do
// (leading white space skipped); a number that does not fit an int fails.
class LineScanner {
public:
    explicit LineScanner(const char* line) : p_(line) {}

    bool number(int& out)
    {
        skipSpace();
        const char* q = p_;
        if (*q == '+' || *q == '-')
            ++q;
        if (!isdigit(static_cast<unsigned char>(*q)))
            return false;
        char* end = nullptr;
        long value = strtol(p_, &end, 10);
        if (value < INT_MIN || value > INT_MAX)
            return false;
        out = int(value);
        p_ = end;
        return true;
    }

    bool word(std::string& out)
    {
        skipSpace();
        const char* start = p_;
        while (*p_ && !isspace(static_cast<unsigned char>(*p_)))
            ++p_;
        if (p_ == start)
            return false;
        out.assign(start, p_);
        last_word_ = start;
        return true;
    }

    // The rest of the line from the start of the last word read.
    const char* lastWordOnward() const { return last_word_; }

private:
    void skipSpace()
    {
        while (*p_ && isspace(static_cast<unsigned char>(*p_)))
            ++p_;
    }

    const char* p_;
    const char* last_word_ = "";
};

bool isYes(const std::string& word)
{
    return word == "YES";
}

// A copy of a word, or null for "*".
char* pictureOrNone(const std::string& word, bool& ok)
{
    if (word == "*")
        return nullptr;
    char* copy = dup_string(word.c_str());
    ok = ok && copy;
    return copy;
}

char* copyText(const char* text, bool& ok)
{
    char* copy = dup_string(text);
    ok = ok && copy;
    return copy;
}

// n zero-filled rows; null without a message for n = 0.
template <typename T>
T* allocRows(int n, bool& ok)
{
    if (n <= 0)
        return nullptr;
    T* rows = static_cast<T*>(alloc_memory(sizeof(T) * size_t(n)));
    ok = ok && rows;
    return rows;
}

template <typename T>
T* allocRecord(bool& ok)
{
    T* record = static_cast<T*>(alloc_memory(sizeof(T)));
    ok = ok && record;
    return record;
}

// The value of a letter token: the number right after the first occurrence
// of the letter, saturated to the int range; 0 when there is none.
int letterValue(const char* word, char letter)
{
    const char* at = strchr(word, letter);
    if (!at)
        return 0;
    const char* q = at + 1;
    const char* digits = (*q == '+' || *q == '-') ? q + 1 : q;
    if (!isdigit(static_cast<unsigned char>(*digits)))
        return 0;
    long value = strtol(q, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// The number that begins a word (as atoi reads it), saturated.
int leadingNumber(const char* word)
{
    long value = strtol(word, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// The character after the first "c": +1 for "+", -1 for "-", else 0.
int stackingValue(const char* word)
{
    const char* at = strchr(word, 'c');
    if (!at)
        return 0;
    return at[1] == '+' ? 1 : at[1] == '-' ? -1 : 0;
}

int positionValue(const char* word)
{
    int p = letterValue(word, 'p');
    return p != 0 ? p : leadingNumber(word);
}

int sizeNumber(const char* size_word)
{
    int s = letterValue(size_word, 's');
    return s != 0 ? s : leadingNumber(size_word);
}

// The position after the n-th blank from p, or the end of the text.
const char* afterBlanks(const char* p, int n)
{
    while (*p && n > 0) {
        if (*p == ' ')
            --n;
        ++p;
    }
    return p;
}

std::string lowered(std::string word)
{
    for (char& c : word)
        c = char(tolower(static_cast<unsigned char>(c)));
    return word;
}

void freePieceNode(NodePtr* node)
{
    if (!node)
        return;
    if (PicturePiece* piece = static_cast<PicturePiece*>(node->data)) {
        free(piece->picture);
        free_memory(piece);
    }
    node->data = nullptr;
    free_node_ptr(node, 0);
}

void freeSizeLists(NodeList* sizes)
{
    if (!sizes)
        return;
    for (int i = 0; i <= sizes->last; ++i) {
        NodePtr* size = sizes->items[i];
        if (!size)
            continue;
        NodeList* pieces = static_cast<NodeList*>(size->data);
        if (pieces)
            for (int j = 0; j <= pieces->last; ++j)
                freePieceNode(pieces->items[j]);
        free_node_list(pieces);
        size->data = nullptr;
        free_node_ptr(size, 0);
    }
    free_node_list(sizes);
}

// ---- the reader ------------------------------------------------------------------

enum class ReadResult { Ok, Corrupt, NoMemory };

// Section words of the developer trace of a corrupt file.
const char* const SECTION_WORDS[] = {"overall", "oppanel", "button bar", "buttons",
                                     "status info", "status item", "gui item", "gui pic"};
enum Section { OVERALL, OPPANEL, BUTTON_BAR, BUTTONS, STATUS_INFO, STATUS_ITEM, GUI_ITEM, GUI_PIC };

class Reader {
public:
    Reader(char** lines, FullGuiDef* def) : lines_(lines), def_(def)
    {
        while (lines_[available_] && *lines_[available_])
            ++available_;
    }

    ReadResult read();
    Section failedSection() const { return section_; }
    int failedLine() const { return trace_line_; }

private:
    // The next line, or null when the lines have ended.
    const char* next()
    {
        return used_ < available_ ? lines_[used_++] : nullptr;
    }
    // Whether n more lines follow (a count the file gives).
    bool linesFollow(int n) const { return n >= 0 && n <= available_ - used_; }

    ReadResult corrupt(Section section, int line)
    {
        section_ = section;
        trace_line_ = line;
        return ReadResult::Corrupt;
    }

    ReadResult readPanels(int count);
    ReadResult readBars(int count);
    ReadResult readButton(ButtonDef& button);
    ReadResult readInfos(int count);
    ReadResult readStatusItem(StatusItemDef& item);
    ReadResult readItems(int count);
    ReadResult readPictureLine(GuiItemDef& item);

    char** lines_;
    FullGuiDef* def_;
    int available_ = 0;
    int used_ = 0;
    Section section_ = OVERALL;
    int trace_line_ = 0;
};

ReadResult Reader::read()
{
    const char* header = next();
    int h = 0, w = 0, p = 0, b = 0, s = 0, g = 0, spare = 0;
    LineScanner scan(header ? header : "");
    if (!header || !scan.number(h) || !scan.number(w) || !scan.number(p) || !scan.number(b) ||
        !scan.number(s) || !scan.number(g) || !scan.number(spare))
        return corrupt(OVERALL, __LINE__);
    // Each row of a section takes at least one line of its own.
    if (!linesFollow(p) || !linesFollow(b) || !linesFollow(s) || !linesFollow(g))
        return corrupt(OVERALL, __LINE__);
    bool ok = true;
    def_->panels = allocRecord<PanelSection>(ok);
    def_->bars = allocRecord<ButtonBarSection>(ok);
    def_->infos = allocRecord<StatusInfoSection>(ok);
    def_->items = allocRecord<GuiItemSection>(ok);
    if (!ok)
        return ReadResult::NoMemory;
    def_->board_height = h;
    def_->board_width = w;
    def_->spare = spare;
    ReadResult result = readPanels(p);
    if (result == ReadResult::Ok)
        result = readBars(b);
    if (result == ReadResult::Ok)
        result = readInfos(s);
    if (result == ReadResult::Ok)
        result = readItems(g);
    return result;
}

ReadResult Reader::readPanels(int count)
{
    bool ok = true;
    def_->panels->rows = allocRows<PanelPlacement>(count, ok);
    if (!ok)
        return ReadResult::NoMemory;
    for (int i = 0; i < count; ++i) {
        const char* line = next();
        PanelPlacement& row = def_->panels->rows[i];
        LineScanner scan(line ? line : "");
        std::string flag, w1, w2;
        if (!line || !scan.number(row.x) || !scan.number(row.y) || !scan.number(row.height) ||
            !scan.number(row.width) || !scan.word(flag) || !scan.word(w1) || !scan.word(w2))
            return corrupt(OPPANEL, __LINE__);
        row.flag = isYes(flag);
        row.word1 = copyText(w1.c_str(), ok);
        row.word2 = copyText(w2.c_str(), ok);
        def_->panels->count = i + 1;
        if (!ok)
            return ReadResult::NoMemory;
    }
    return ReadResult::Ok;
}

ReadResult Reader::readBars(int count)
{
    bool ok = true;
    def_->bars->rows = allocRows<ButtonBarDef>(count, ok);
    if (!ok)
        return ReadResult::NoMemory;
    for (int i = 0; i < count; ++i) {
        const char* line = next();
        ButtonBarDef& bar = def_->bars->rows[i];
        def_->bars->count = i + 1;
        LineScanner scan(line ? line : "");
        std::string scrolled;
        int n = 0;
        if (!line || !scan.number(bar.x) || !scan.number(bar.y) || !scan.number(bar.height) ||
            !scan.number(bar.width) || !scan.word(scrolled) || !scan.number(n))
            return corrupt(BUTTON_BAR, __LINE__);
        if (!linesFollow(n))
            return corrupt(BUTTON_BAR, __LINE__);
        bar.scrolled = isYes(scrolled);
        bar.rows = allocRows<ButtonDef>(n, ok);
        if (!ok)
            return ReadResult::NoMemory;
        for (int j = 0; j < n; ++j) {
            bar.count = j + 1;
            ReadResult result = readButton(bar.rows[j]);
            if (result != ReadResult::Ok)
                return result;
        }
    }
    return ReadResult::Ok;
}

ReadResult Reader::readButton(ButtonDef& button)
{
    const char* line = next();
    if (!line)
        return corrupt(BUTTONS, __LINE__);
    std::string action, picture, armed, insensitive, privileged;
    bool ok = true;
    LineScanner lng(line);
    if (lng.word(action) && lng.word(picture) && lng.word(armed) && lng.word(insensitive) &&
        lng.number(button.x) && lng.number(button.y) && lng.word(privileged)) {
        button.armed = pictureOrNone(armed, ok);
        button.insensitive = pictureOrNone(insensitive, ok);
    } else {
        LineScanner shrt(line);
        if (!shrt.word(action) || !shrt.word(picture) || !shrt.number(button.x) ||
            !shrt.number(button.y) || !shrt.word(privileged))
            return corrupt(BUTTONS, __LINE__);
    }
    button.action = copyText(action.c_str(), ok);
    button.picture = copyText(picture.c_str(), ok);
    button.privileged = isYes(privileged);
    return ok ? ReadResult::Ok : ReadResult::NoMemory;
}

ReadResult Reader::readInfos(int count)
{
    bool ok = true;
    def_->infos->rows = allocRows<StatusInfoDef>(count, ok);
    if (!ok)
        return ReadResult::NoMemory;
    for (int i = 0; i < count; ++i) {
        const char* line = next();
        StatusInfoDef& info = def_->infos->rows[i];
        def_->infos->count = i + 1;
        LineScanner scan(line ? line : "");
        std::string flag, font;
        int m = 0;
        if (!line || !scan.number(info.x) || !scan.number(info.y) || !scan.number(info.height) ||
            !scan.number(info.width) || !scan.word(flag) || !scan.number(m) || !scan.word(font))
            return corrupt(STATUS_INFO, __LINE__);
        if (!linesFollow(m))
            return corrupt(STATUS_INFO, __LINE__);
        info.flag = isYes(flag);
        info.font = copyText(scan.lastWordOnward(), ok);
        info.rows = allocRows<StatusItemDef>(m, ok);
        if (!ok)
            return ReadResult::NoMemory;
        for (int j = 0; j < m; ++j) {
            info.count = j + 1;
            ReadResult result = readStatusItem(info.rows[j]);
            if (result != ReadResult::Ok)
                return result;
        }
    }
    return ReadResult::Ok;
}

ReadResult Reader::readStatusItem(StatusItemDef& item)
{
    const char* line = next();
    if (!line)
        return corrupt(STATUS_ITEM, __LINE__);
    std::string prefix, picture, font;
    bool ok = true;
    LineScanner full(line);
    if (full.word(prefix) && full.word(picture) && full.number(item.tile_x) &&
        full.number(item.tile_y) && full.number(item.picture_x) && full.number(item.picture_y) &&
        full.number(item.label_x) && full.number(item.label_y) && full.word(font)) {
        item.full_form = 1;
        item.font = font == "*" ? nullptr : copyText(full.lastWordOnward(), ok);
    } else {
        LineScanner shrt(line);
        item.label_x = item.label_y = 0;
        if (!shrt.word(prefix) || !shrt.word(picture) || !shrt.number(item.tile_x) ||
            !shrt.number(item.tile_y) || !shrt.number(item.picture_x) ||
            !shrt.number(item.picture_y) || !shrt.word(font) || font != "*")
            return corrupt(STATUS_ITEM, __LINE__);
        item.full_form = 0;
    }
    item.prefix = copyText(prefix.c_str(), ok);
    item.picture = copyText(picture.c_str(), ok);
    return ok ? ReadResult::Ok : ReadResult::NoMemory;
}

ReadResult Reader::readItems(int count)
{
    bool ok = true;
    def_->items->rows = allocRows<GuiItemDef>(count, ok);
    if (!ok)
        return ReadResult::NoMemory;
    for (int i = 0; i < count; ++i) {
        const char* line = next();
        GuiItemDef& item = def_->items->rows[i];
        def_->items->count = i + 1;
        LineScanner s(line ? line : "");
        std::string scrolled, word, font;
        if (!line || !s.number(item.x) || !s.number(item.y) || !s.number(item.height) ||
            !s.number(item.width) || !s.word(scrolled) || !s.number(item.tiled_x) ||
            !s.number(item.tiled_y) || !s.number(item.tiled_height) ||
            !s.number(item.tiled_width) || !s.number(item.lines) || !s.number(item.groups) ||
            !s.number(item.size_budget) || !s.number(item.logo_x) || !s.number(item.logo_y) ||
            !s.number(item.label_x) || !s.number(item.label_y) || !s.number(item.label_height) ||
            !s.number(item.label_width) || !s.word(word) || !s.word(font))
            return corrupt(GUI_ITEM, __LINE__);
        if (!linesFollow(item.lines) || item.groups < 0)
            return corrupt(GUI_ITEM, __LINE__);
        item.scrolled = isYes(scrolled);
        item.word = copyText(word.c_str(), ok);
        item.label_font = copyText(s.lastWordOnward(), ok);
        item.sizes = create_node_list(10);
        if (!ok || !item.sizes)
            return ReadResult::NoMemory;
        for (int j = 0; j < item.lines; ++j) {
            ReadResult result = readPictureLine(item);
            if (result != ReadResult::Ok)
                return result;
        }
        // Size lists in ascending size number (an exchange sort).
        NodeList* sizes = item.sizes;
        for (int a = 0; a <= sizes->last; ++a)
            for (int b = a + 1; b <= sizes->last; ++b)
                if (size_list_number(sizes->items[b]) < size_list_number(sizes->items[a])) {
                    NodePtr* t = sizes->items[a];
                    sizes->items[a] = sizes->items[b];
                    sizes->items[b] = t;
                }
    }
    return ReadResult::Ok;
}

ReadResult Reader::readPictureLine(GuiItemDef& item)
{
    const char* line = next();
    std::string key;
    LineScanner keyScan(line ? line : "");
    if (!line || !keyScan.word(key))
        return corrupt(GUI_PIC, __LINE__);
    const char* p = afterBlanks(line, 1);
    for (int g = 0; g < item.groups; ++g) {
        LineScanner scan(p);
        std::string size, x, y, picture;
        if (!scan.word(size) || !scan.word(x) || !scan.word(y) || !scan.word(picture))
            return corrupt(GUI_PIC, __LINE__);
        p = afterBlanks(p, 4);
        size = lowered(size);
        x = lowered(x);
        y = lowered(y);
        std::string name = "SIZE#" + std::to_string(sizeNumber(size.c_str()));
        NodePtr* sizeList = find_named_node(item.sizes, name.c_str());
        if (!sizeList) {
            NodeList* pieces = create_node_list(10);
            sizeList = pieces ? create_node_ptr(STATUS_TABLE, pieces, name.c_str()) : nullptr;
            if (!sizeList || !sizeList->name || append_node_list(item.sizes, sizeList) != 0) {
                if (sizeList) {
                    sizeList->data = nullptr;
                    free_node_ptr(sizeList, 0);
                }
                free_node_list(pieces);
                return ReadResult::NoMemory;
            }
        }
        NodePtr* piece = createPicturePiece(key.c_str(), size.c_str(), x.c_str(), y.c_str(),
                                            picture.c_str());
        if (!piece)
            continue;  // a piece that cannot be made is left out
        if (append_node_list(static_cast<NodeList*>(sizeList->data), piece) != 0) {
            freePieceNode(piece);
            return ReadResult::NoMemory;
        }
    }
    return ReadResult::Ok;
}

}  // namespace

NodePtr* createPicturePiece(const char* key, const char* size_word, const char* x_word,
                            const char* y_word, const char* picture)
{
    PicturePiece* piece = static_cast<PicturePiece*>(alloc_memory(sizeof(PicturePiece)));
    if (!piece)
        return nullptr;
    piece->picture = dup_string(picture ? picture : "");
    piece->height = letterValue(size_word, 'h');
    piece->width = letterValue(size_word, 'w');
    piece->layer = letterValue(size_word, 'o');
    piece->x_position = positionValue(x_word);
    piece->x_stacking = stackingValue(x_word);
    piece->x_offset = letterValue(x_word, 'o');
    piece->x_overlap = letterValue(x_word, 'f');
    piece->x_s = letterValue(x_word, 's');
    piece->y_position = positionValue(y_word);
    piece->y_stacking = stackingValue(y_word);
    piece->y_offset = letterValue(y_word, 'o');
    piece->y_overlap = letterValue(y_word, 'f');
    piece->y_s = letterValue(y_word, 's');
    NodePtr* node = piece->picture ? create_node_ptr(PICTURE_SIZE, piece, key) : nullptr;
    if (!node || !node->name) {
        if (node) {
            node->data = nullptr;
            free_node_ptr(node, 0);
        }
        free(piece->picture);
        free_memory(piece);
        return nullptr;
    }
    return node;
}

int size_list_number(const NodePtr* size_list)
{
    if (!size_list || !size_list->name || strncmp(size_list->name, "SIZE#", 5) != 0)
        return 0;
    return leadingNumber(size_list->name + 5);
}

int readFullGuiDefFile(FullGuiDef* def, const char* path)
{
    if (!def || !path)
        return -1;
    char** lines = read_def_file(path);
    if (!lines)
        return -1;
    Reader reader(lines, def);
    ReadResult result = reader.read();
    if (result == ReadResult::Corrupt) {
        if (IsNoCache())
            printf("File %s; line %d %s\n", __FILE__, reader.failedLine(),
                   SECTION_WORDS[reader.failedSection()]);
        NLSShow(msg::QVfgBad, MESSAGE_INFO, "Corrupt FullGui", nullptr, path);
    }
    read_def_file(nullptr);
    if (result != ReadResult::Ok) {
        clear_full_gui_def(def);
        return -1;
    }
    return 0;
}

int readFullGuiDef(FullGuiDef* def, uint16_t type)
{
    const char* dir = get_printer_type_dir(type);
    if (!def || !dir)
        return -1;
    std::string path = std::string(dir) + "/" + "fullgui.def";
    return readFullGuiDefFile(def, path.c_str());
}

// ---- frees ---------------------------------------------------------------------

void free_picture_def(FullGuiDef* def)
{
    if (!def)
        return;
    if (PanelSection* panels = def->panels) {
        for (int i = 0; i < panels->count; ++i) {
            free(panels->rows[i].word1);
            free(panels->rows[i].word2);
        }
        free_memory(panels->rows);
        free_memory(panels);
    }
    if (ButtonBarSection* bars = def->bars) {
        for (int i = 0; i < bars->count; ++i) {
            ButtonBarDef& bar = bars->rows[i];
            for (int j = 0; j < bar.count; ++j) {
                free(bar.rows[j].action);
                free(bar.rows[j].picture);
                free(bar.rows[j].armed);
                free(bar.rows[j].insensitive);
            }
            free_memory(bar.rows);
        }
        free_memory(bars->rows);
        free_memory(bars);
    }
    if (StatusInfoSection* infos = def->infos) {
        for (int i = 0; i < infos->count; ++i) {
            StatusInfoDef& info = infos->rows[i];
            for (int j = 0; j < info.count; ++j) {
                free(info.rows[j].prefix);
                free(info.rows[j].picture);
                free(info.rows[j].font);
            }
            free_memory(info.rows);
            free(info.font);
        }
        free_memory(infos->rows);
        free_memory(infos);
    }
    def->panels = nullptr;
    def->bars = nullptr;
    def->infos = nullptr;
}

void clear_full_gui_def(FullGuiDef* def)
{
    if (!def)
        return;
    free_picture_def(def);
    if (GuiItemSection* items = def->items) {
        for (int i = 0; i < items->count; ++i) {
            free(items->rows[i].word);
            free(items->rows[i].label_font);
            freeSizeLists(items->rows[i].sizes);
        }
        free_memory(items->rows);
        free_memory(items);
    }
    def->items = nullptr;
    def->board_height = 0;
    def->board_width = 0;
    def->spare = 0;
}

void free_full_gui_def(FullGuiDef* def)
{
    clear_full_gui_def(def);
    free_memory(def);
}
