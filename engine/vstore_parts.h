// What the parts of the virtual device and queue store share (engine/vstore*.cpp):
// new and rewritten store files, reading definition files, and looking at
// the store's directories.
#pragma once

#include <string>
#include <vector>

#include "runtime/file_replace.h"
#include "runtime/outside_files.h"

struct NodePtr;

namespace vstore {

// What became of a new file.
enum class NewFile { Failed = -1, Made = 0, Exists = 1 };

// Puts a new file in the store (logical path) with the text, all or
// nothing: Exists when something is already there, Failed on another
// failure (err tells why).
NewFile createStoreFile(const std::string& logical, const std::string& text, int& err);
// Rewrites a definition file of the store (logical path) with the text,
// relative to its directory: root's, mode 0644. What is in the file's place
// is taken only as a definition file is read (a regular file of root's
// with one link, within the definitions' bound, checked through the
// descriptor it is read from): anything else, a link or a file put there
// after the definition was read, is refused (REPLACE_REFUSED) and left
// alone.
ReplaceResult rewriteStoreFile(const std::string& logical, const std::string& text);
// The definition lines of a form tree whose root is a MENU; false after
// message 487 (another root) or definitionText's message.
bool menuDefinitionText(NodePtr* tree, std::string& text);
// Reads a definition file of the store: a regular file of root's (or of a
// user other than root who runs the command) of at most 4,999 bytes;
// anything else is reported (unless quiet) and not read.
CheckedRead readDefinition(const char* path, std::string& text, bool quiet);
// By lstat of the path: a directory; anything at all.
bool isDirectory(const std::string& path);
bool exists(const std::string& path);
// The value of the first line with that tag in a definition text.
bool definitionValue(const std::string& text, const char* tag, std::string& value);
// The file (logical path) is a usable definition whose first tag line holds name.
bool validDefinition(const std::string& logical, const char* tag, const char* name);
// The names in a store directory (or another by its path) but "." and
// ".."; false when it cannot be read.
bool directoryEntries(const char* dir, std::vector<std::string>& names);

}  // namespace vstore
