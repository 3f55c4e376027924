// Built-in resource tables, the per-language resource file and the merge
// into the display's database; the file-type tests and the picture
// directory.
#include "xui/shell/resources.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <X11/Xresource.h>

#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "xui/shell/app_state.h"
#include "xui/shell/locale_fonts.h"

// Specifiers here carry no class; put_table prefixes the class name. These rows go in first, so
// the resource file and later tables can override them.
const BuiltinResource kGeneralResources[] = {
    {"*fontList", "-Monotype-Letter Gothic MT-Bold-R-Normal--14-140-75-75-C-60-iso8859-1"},
    {"*shellWindow.height", "500"},
    {"*shellWindow.width", "765"},
    {"*background", "#C0C0C0"},
    {"*foreground", "black"},
    {"*keyboardFocusPolicy", "EXPLICIT"},
    {"*scrollBarDisplayPolicy", "AS_NEEDED"},
    {"*ErrorWindow.borderWidth", "0"},
    {"*ErrorWindow.columns", "20"},
    {"*ErrorWindow.rows", "4"},
    {"*ErrorWindow.scrollHorizontal", "True"},
    {"*Error.foreground", "red"},
    {"*HELP.accelerator", "<KeyPress>F1"},
    {"*HELP.acceleratorText", "F1"},
    {"*Exit.accelerator", "Ctrl<Key>C"},
    {"*Exit.acceleratorText", "<Ctrl>C"},
    {nullptr, nullptr},
};

// Added only for the class "Corvane", after the general table, so a row repeating a general
// specifier would replace it.
const BuiltinResource kPanelResources[] = {
    {"*FrontPanel.fontList",
     "-monotype-letter gothic mt-regular-r-normal--10-100-75-75-c-40-iso8859-1=normal,"
     "-monotype-letter gothic mt underscore-regular-r-normal--10-100-75-75-c-40-iso8859-1="
     "underline"},
    {"*XmPushButton.borderWidth", "0"},
    {"*XmPushButton.borderColor", "black"},
    {"*FrontPanel.foreground", "white"},
    {"*FrontPanel.background", "#708090"},
    {"*FrontPanel.XmLabel.foreground", "black"},
    {"*FrontPanel.XmLabel.background", "#ffe9e3"},
    {nullptr, nullptr},
};

// Added only when xui_non_main_program() is true.
const BuiltinResource kAcceleratorResources[] = {
    {"*verifyBell", "True"},
    {"*Accept.accelerator", "Ctrl<Key>A"},
    {"*Accept.acceleratorText", "<Ctrl>A"},
    {"*Cancel.accelerator", "<Key>Escape"},
    {"*Cancel.acceleratorText", "<Escape>"},
    {nullptr, nullptr},
};

namespace {

void put_table(XrmDatabase* db, const char* class_name, const BuiltinResource* rows)
{
    // Stops at the row whose specifier is null. For example, class "Corvane" and "*fontList" give
    // "Corvane*fontList". XrmPutStringResource creates the database when *db is still null.
    for (const BuiltinResource* r = rows; r->specifier != nullptr; ++r) {
        std::string specifier = std::string(class_name) + r->specifier;
        XrmPutStringResource(db, specifier.c_str(), r->value);
    }
}

}  // namespace

std::string resource_file_path(const char* class_name)
{
    // For example, language "C" and class "Corvane" give "/usr/corvane/etc/catalogs/C/Corvane".
    return std::string("/usr/corvane/etc/catalogs/") + NLSLanguage() + "/" + class_name;
}

void build_resource_database(Widget top_level, const char* class_name)
{
    // Xrm must be initialized before any database call below.
    XrmInitialize();
    XrmDatabase db = nullptr;
    put_table(&db, class_name, kGeneralResources);
    if (std::strcmp(class_name, "Corvane") == 0)
        put_table(&db, class_name, kPanelResources);
    if (xui_non_main_program())
        put_table(&db, class_name, kAcceleratorResources);

    std::string path = resource_file_path(class_name);
    // With override True, file entries replace the built-in rows. A zero result means the file
    // could not be read. stdout is flushed first so earlier output comes before the message.
    if (XrmCombineFileDatabase(path.c_str(), &db, True) == 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s %s\n", "Can't read the resources file", path.c_str());
    }
    Display* display = XtDisplay(top_level);
    XrmDatabase target = XtDatabase(display);
    XrmDatabase before = target;
    XrmCombineDatabase(db, &target, True);  // consumes db
    // Font sets are applied to the merged database, after the file and built-in rows are in.
    use_locale_font_sets(display, &target, class_name);
    // The display is given the database only when the merge produced a different handle, as when
    // the display had none.
    if (target != before)
        XrmSetDatabase(display, target);
}

FileKind file_kind(const char* path)
{
    struct stat st;
    // stat follows symbolic links, so a link to a directory counts as Directory. A null path and a
    // failed stat both give Other.
    if (path == nullptr || stat(path, &st) != 0)
        return FileKind::Other;
    if (S_ISDIR(st.st_mode))
        return FileKind::Directory;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

int is_directory(const char* path)
{
    struct stat st;
    // lstat does not follow links. A null path, a failed lstat and every non-directory all give
    // -1.
    if (path == nullptr || lstat(path, &st) != 0)
        return -1;
    return S_ISDIR(st.st_mode) ? 1 : -1;
}

const char* get_picture_dir()
{
    // Built on the first call and never changed after, so the returned pointer stays valid. The
    // string always holds the fixed suffix, so it is never empty again.
    static std::string dir;
    if (dir.empty())
        dir = std::string(InstallRootPrefix()) + "/usr/corvane" + "/etc" + "/pixmap" + "/icons";
    return dir.c_str();
}
