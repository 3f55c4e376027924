// Description files (GenGui format), the printer-type table of printers.def,
// the picture directories and the port-mode names.
//
// GenGui: a text file of at most 100000 bytes whose last byte is not part of
// the text. "/*" ... "*/" comments nest (everywhere but inside a quoted
// string of the body). The body runs from the first "{" outside a comment to
// the next "}" outside a comment and a string; inside it each double-quoted
// string (no escapes, line ends kept) is one line; everything else is
// ignored. The lines handed out end with an empty string.
//
// printers.def (in the pixmap directory): line 1 the number N of printer
// types; lines 2..N+1 "%hu %s %s %s %s": type id, directory (relative to the
// pixmap directory), pictures for status level 0, 1 and any other level.
#include "model/gengui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/memory.h"
#include "model/oppanel.h"
#include "model/trace.h"
#include "runtime/nls.h"
#include "runtime/system_files.h"

namespace {

StringVector* heldLines = nullptr;

void showFileMessage(int number, const char* tag, const char* path)
{
    NLSShow(number, MESSAGE_INFO, tag, nullptr, path);
}

}  // namespace

StringVector* split_def_strings(const char* text)
{
    StringVector* lines = nullptr;
    if (!StringVectorCreate(&lines))
        return nullptr;
    int depth = 0;
    bool body = false;
    for (const char* p = text; p && *p;) {
        if (p[0] == '/' && p[1] == '*') {
            ++depth;
            p += 2;
        } else if (p[0] == '*' && p[1] == '/') {
            if (depth > 0)
                --depth;
            p += 2;
        } else if (*p == '{' && depth == 0 && !body) {
            body = true;
            ++p;
        } else if (*p == '}' && depth == 0 && body) {
            if (!StringVectorAdd(lines, ""))
                break;
            return lines;
        } else if (*p == '"' && depth == 0 && body) {
            const char* close = strchr(p + 1, '"');
            if (!close || !StringVectorAdd(lines, std::string(p + 1, close).c_str()))
                break;
            p = close + 1;
        } else {
            ++p;
        }
    }
    StringVectorFree(&lines);
    return nullptr;
}

char** read_def_file(const char* path)
{
    StringVectorFree(&heldLines);
    if (!path)
        return nullptr;
    // Opened once, by the rule for installed files, and read through that
    // descriptor.
    std::string text;
    switch (ReadSystemFile(path, GENGUI_MAX_SIZE, text)) {
    case SYSTEM_FILE_OK:
        break;
    case SYSTEM_FILE_REFUSED:
        if (LastPathRefusal().fault == PathFault::TooLarge)
            showFileMessage(msg::QVgenguiBIG, "GenGui too big", path);
        else
            ShowPathRefused(MESSAGE_INFO, "Can't open file");
        return nullptr;
    case SYSTEM_FILE_MISSING:
    case SYSTEM_FILE_FAILED:
        showFileMessage(msg::QVgenguiRead, "Can't open file", path);
        return nullptr;
    }
    // The last byte (the file's line end) is not part of the text.
    if (!text.empty())
        text.pop_back();
    StringVector* lines = split_def_strings(text.c_str());
    if (!lines) {
        if (IsNoCache())
            printf("File %s; line %d array == NULL\n", __FILE__, __LINE__);
        showFileMessage(msg::QVgenguiBad, "GenGui is corrupt", path);
        return nullptr;
    }
    heldLines = lines;
    return heldLines->items;
}

// ---- directories -----------------------------------------------------------

namespace {

std::string* rootOverride = nullptr;
std::string pixmapDir, iconDir;
PrinterTypeTable typeTable = {0, nullptr};

void clearTypeTable(PrinterTypeTable* table)
{
    for (int i = 0; i < table->count; ++i) {
        if (table->rows[i].panel) {
            free_oppanel_def(table->rows[i].panel);
            free_memory(table->rows[i].panel);
        }
        free(table->rows[i].directory);
        for (char* p : table->rows[i].picture)
            free(p);
    }
    free_memory(table->rows);
    table->rows = nullptr;
    table->count = 0;
}

}  // namespace

void set_model_root(const char* root)
{
    delete rootOverride;
    rootOverride = root ? new std::string(root) : nullptr;
    pixmapDir.clear();
    iconDir.clear();
    clearTypeTable(&typeTable);
}

const char* get_pixmap_dir()
{
    if (pixmapDir.empty())
        pixmapDir = std::string(rootOverride ? rootOverride->c_str() : NLSRootPrefix()) +
                    "/usr/corvane" + "/etc" + "/pixmap";
    return pixmapDir.c_str();
}

const char* get_icon_dir()
{
    if (iconDir.empty())
        iconDir = std::string(get_pixmap_dir()) + "/icons";
    return iconDir.c_str();
}

// ---- printer types -----------------------------------------------------------

namespace {

// A type line gives five fields, none longer than 1023 characters.
bool scanTypeLine(const char* line, PrinterType& row, const char* pixmap)
{
    size_t run = 0;
    for (const char* p = line; *p; ++p) {
        run = (*p == ' ' || *p == '\t' || *p == '\n') ? 0 : run + 1;
        if (run > 1023)
            return false;
    }
    unsigned short id = 0;
    char dir[1024], p0[1024], p1[1024], p2[1024];
    if (sscanf(line, "%hu %1023s %1023s %1023s %1023s", &id, dir, p0, p1, p2) != 5)
        return false;
    row.id = id;
    row.directory = strdup((std::string(pixmap) + "/" + dir).c_str());
    row.picture[0] = strdup(p0);
    row.picture[1] = strdup(p1);
    row.picture[2] = strdup(p2);
    row.panel = nullptr;
    row.panel_unreadable = false;
    row.picture_def = nullptr;
    return row.directory && row.picture[0] && row.picture[1] && row.picture[2];
}

}  // namespace

void read_printer_types(PrinterTypeTable* table)
{
    if (!table || table->count > 0)
        return;
    std::string path = std::string(get_pixmap_dir()) + "/printers.def";
    char** lines = read_def_file(path.c_str());
    if (!lines)
        return;
    int n = atoi(lines[0]);
    int present = 0;
    while (present <= n && lines[present + 1] && *lines[present + 1])
        ++present;
    // A count of 0 or below, or more types than lines, is a corrupt file.
    bool ok = n > 0 && present >= n;
    PrinterType* rows = ok ? static_cast<PrinterType*>(alloc_memory(sizeof(PrinterType) * size_t(n)))
                           : nullptr;
    if (ok && !rows) {
        read_def_file(nullptr);
        return;
    }
    for (int i = 0; ok && i < n; ++i)
        ok = scanTypeLine(lines[i + 1], rows[i], get_pixmap_dir());
    if (!ok) {
        showFileMessage(msg::QVtypefileBad, "Corrupt Printer Types File", path.c_str());
        PrinterTypeTable partial = {n > 0 && rows ? n : 0, rows};
        clearTypeTable(&partial);
        read_def_file(nullptr);
        return;
    }
    table->rows = rows;
    table->count = n;
    read_def_file(nullptr);
}

PrinterTypeTable* get_printer_types()
{
    if (typeTable.count == 0)
        read_printer_types(&typeTable);
    return &typeTable;
}

int find_printer_type(const PrinterTypeTable* table, uint16_t id)
{
    if (!table)
        return -1;
    for (int i = 0; i < table->count; ++i)
        if (table->rows[i].id == id)
            return i;
    return -1;
}

int is_known_printer_type(uint16_t id)
{
    return find_printer_type(get_printer_types(), id) >= 0 ? 1 : 0;
}

const char* get_printer_type_dir(uint16_t id)
{
    PrinterTypeTable* table = get_printer_types();
    int i = find_printer_type(table, id);
    return i < 0 ? nullptr : table->rows[i].directory;
}

const char* get_printer_type_picture(uint16_t id, unsigned char level)
{
    PrinterTypeTable* table = get_printer_types();
    int i = find_printer_type(table, id);
    if (i < 0)
        return nullptr;
    return table->rows[i].picture[level == 0 ? 0 : level == 1 ? 1 : 2];
}

const char* port_mode_name(int mode)
{
    static const char* const names[] = {"blank", "unidi", "bidi", "bidi_esc"};
    return mode >= 0 && mode <= 3 ? names[mode] : names[0];
}
