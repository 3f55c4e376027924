// desc.file, the descriptions of the printer definition databases: reading,
// taking out, setting and writing its "name=description" pairs.
#include "model/desc_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "model/pairs.h"
#include "runtime/caller_file.h"
#include "runtime/file_replace.h"
#include "runtime/file_utils.h"
#include "runtime/install_paths.h"
#include "runtime/outside_files.h"
#include "runtime/system_files.h"
#include "runtime/whole_file.h"

namespace {
// The pairs held by every function here. ReadDescFile adds to them, and SetDescEntry rebuilds them
// from the file.
PairList* descPairs = nullptr;
std::string descPathOverride;

std::string desc_path()
{
    // A non-empty test path wins over the installed one.
    return descPathOverride.empty() ? InstalledPath("/etc/pdd/bin", "desc.file") : descPathOverride;
}

std::string desc_text(const PairList* pairs)
{
    // One "key=value" line per pair, in list order. A null key or value is written as empty.
    std::string out;
    for (const PairList* p = pairs; p != nullptr; p = p->next)
        out += std::string(p->key ? p->key : "") + "=" + (p->value ? p->value : "") + "\n";
    return out;
}
}  // namespace

void SetDescFilePathForTest(const char* path)
{
    descPathOverride = path ? path : "";
}

PairList* DescPairs()
{
    return descPairs;
}

void ReadDescFile()
{
    std::string text;
    // A file that cannot be read leaves text empty, so no pairs are added.
    ReadWholeFile(desc_path(), text);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The split is made at the first '='. Example: "a.b=x=y" gives key "a.b" and value "x=y".
        descPairs = append_pair(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), descPairs);
    }
}

char* RemoveDescEntry(const char* name)
{
    char* value = take_pair(name, &descPairs);
    if (value == nullptr)
        return nullptr;
    // The taken value is copied with strdup and the original freed, so the caller releases the
    // result with free().
    char* copy = strdup(value);
    std::free(value);
    return copy;
}

int WriteDescFile()
{
    std::string text = desc_text(descPairs);
    // The old contents are ignored; the whole new text always replaces them.
    return ReplaceFileLocked(desc_path(), [&](const std::string&, bool, std::string& out) {
        out = text;
        return true;
    });
}

int SetDescEntry(const char* name, const char* description)
{
    // A name with '=' or a newline, or a description with a newline, could not be read back as one
    // pair line, so it is refused.
    if (name == nullptr || std::strchr(name, '=') != nullptr || std::strchr(name, '\n') != nullptr ||
        (description && std::strchr(description, '\n') != nullptr))
        return -1;
    // The pairs are dropped and the file reread first, so entries written since the last read are
    // kept.
    free_pair_list(descPairs);
    descPairs = nullptr;
    ReadDescFile();
    descPairs = set_pair_value(name, description ? description : "", descPairs);
    return WriteDescFile();
}

int AddPddDescription(const char* text_file, const char* database_path)
{
    // The text file is read with the user's rights, never through a link
    // and never waiting on a FIFO or device, within the bound of a system
    // file.
    UniqueFd fd;
    if (text_file == nullptr || OpenCallerFile(text_file, O_RDONLY, 0, fd) != SYSTEM_FILE_OK)
        return -1;
    std::string text;
    if (ReadCheckedFd(fd.get(), kSystemFileLimit, text) != CHECKED_READ)
        return -1;
    std::istringstream lines(text);
    std::string line, description;
    bool found = false;
    while (std::getline(lines, line)) {
        // Only the first line holding the marker is used.
        size_t at = line.find("DESCRIPTION:");
        if (at == std::string::npos)
            continue;
        size_t from = at + std::strlen("DESCRIPTION:") + 1;
        // Example: "DESCRIPTION: Laser" gives "Laser". When the marker ends the line, the
        // description is empty.
        description = from < line.size() ? line.substr(from) : "";
        found = true;
        break;
    }
    if (!found)
        return -1;
    // Example: a base name "lp" gives the entry name "lp.b".
    char* base = BaseName(database_path);
    std::string name = std::string(base) + ".b";
    std::free(base);
    return SetDescEntry(name.c_str(), description.c_str());
}
