// The resource database of the X front end: three built-in tables, the
// per-language resource file over them, the result over the display's own
// database. Also two file-type tests and the picture directory for icons.
#pragma once

#include <string>

#include <X11/Intrinsic.h>

struct BuiltinResource {
    const char* specifier;  // without the class, e.g. "*fontList"
    const char* value;
};

// The tables, each ended by an empty row.
extern const BuiltinResource kGeneralResources[];
extern const BuiltinResource kPanelResources[];
extern const BuiltinResource kAcceleratorResources[];

// "/usr/corvane/etc/catalogs/<language>/<class>" for the catalog language.
std::string resource_file_path(const char* class_name);

// Builds the database (built-in tables, then the resource file with
// override) and merges it over the display's database with override. A
// missing file is reported on standard error; start-up goes on.
void build_resource_database(Widget top_level, const char* class_name);

// What stat says a path is: Other for anything else and for a failed stat.
enum class FileKind { Other = -1, Directory = 0, Regular = 1 };
FileKind file_kind(const char* path);
// lstat: 1 directory, -1 otherwise (a link to a directory is not one).
int is_directory(const char* path);
// The install-root prefix and "/usr/corvane/etc/pixmap/icons", formed once.
const char* get_picture_dir();
