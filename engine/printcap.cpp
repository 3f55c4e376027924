// Printcap blocks of the virtual queues, the checks of names and texts that
// reach them, and the device nodes the blocks point at.
//
// Block of one queue (appended per file; lines 8 to 11 end in the printcap
// continuation mark "\"):
//    1  #--------------------------------------------------------
//    2  # >>>>>>>>>>>> Start of entry for <queue> <<<<<<<<<<<<<
//    3  #
//    4  # Printer Description: <description>
//    5  #
//    6  # Added on\t   : <ctime text, newline included>
//    7  #--------------------------------------------------------
//    8  <queue>|<alias>|<alias>:<backslash>   ("<queue>:<backslash>" without aliases)
//    9  \t:lp=/dev/.<device>:<backslash>
//   10  \t:mx#0:pw#0:ph#0:sh:lf=/usr/adm/lpd-errs:<backslash>
//   11  \t:if=<prefix>/usr/corvane/bin/halvern_filter:<backslash>
//   12  \t:sd=/var/spool/corvane/vir_queues/<queue>:
//   13  #
//   14  # >>>>>>>>>>>> End of entry for <queue> <<<<<<<<<<<<<
//   15  #--------------------------------------------------------
#include "engine/printcap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/printcap_read.h"
#include "engine/queue_folder.h"
#include "engine/store_name.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/file_replace.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/system_files.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

const char* const kDashes = "#--------------------------------------------------------\n";

std::string nonNull(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

void showRefusedChar(char c)
{
    NLSShow(msg::VNTInvalidChar, MESSAGE_ERROR, "BadName", nullptr, ShownChar(c));
}

}  // namespace

// ---- checks --------------------------------------------------------------------

namespace {

// The character that keeps name from being a store name: 0 for an empty
// name, -1 when it is one.
int refusedNameChar(const char* name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    if (name[0] == '.')
        return '.';
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        if (*p < 0x20 || *p == 0x7f || (*p >= 0x80 && *p < 0xa0) ||
            std::strchr("/:|\\#", *p) != nullptr)
            return *p;
    return -1;
}

}  // namespace

bool isStoreName(const char* name)
{
    return refusedNameChar(name) == -1;
}

bool checkStoreName(const char* name)
{
    int refused = refusedNameChar(name);
    if (refused == 0)
        NLSShow(msg::VNTEntryNULL, MESSAGE_ERROR, "BadName", nullptr);
    else if (refused > 0)
        showRefusedChar((char)refused);
    return refused == -1;
}

bool checkAliasList(const char* aliases)
{
    if (aliases == nullptr || *aliases == '\0')
        return true;
    std::string all(aliases);
    if (all.back() == ',') {
        NLSShow(msg::VNTNoCommaAliases, MESSAGE_ERROR, "BadName", nullptr);
        return false;
    }
    size_t at = 0;
    for (;;) {
        size_t comma = all.find(',', at);
        std::string one = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!checkStoreName(one.c_str()))
            return false;
        if (comma == std::string::npos)
            return true;
        at = comma + 1;
    }
}

namespace {

// The bytes of the character at p (left bytes from p on) that a line of a
// file may not hold: a control character (C0, DEL, C1) or a byte of no
// character of the locale; 0 when it may hold it. A single-byte locale
// without characters above ASCII (C) has its bytes 0x80 to 0x9F count as C1.
size_t refusedCharacterAt(const unsigned char* p, size_t left)
{
    if (*p < 0x80)
        return *p < 0x20 || *p == 0x7f ? 1 : 0;
    std::mbstate_t state{};
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, reinterpret_cast<const char*>(p), left, &state);
    if (n == size_t(-1) || n == size_t(-2) || n == 0)
        return MB_CUR_MAX > 1 || *p < 0xa0 ? 1 : 0;
    return std::iswcntrl(wint_t(wc)) ? n : 0;
}

}  // namespace

bool checkLineText(const char* text)
{
    if (text == nullptr)
        return true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        if (size_t refused = refusedCharacterAt(p, left)) {
            std::string bytes(reinterpret_cast<const char*>(p), refused);
            NLSShow(msg::VNTInvalidCharacter, MESSAGE_ERROR, "BadName", nullptr,
                    OutsideText(bytes).terminal());
            return false;
        }
        size_t n = 1;
        if (*p >= 0x80) {
            std::mbstate_t state{};
            n = std::mbrlen(reinterpret_cast<const char*>(p), left, &state);
            if (n == size_t(-1) || n == size_t(-2) || n == 0)
                n = 1;  // a byte of no character (accepted in C)
        }
        p += n;
        left -= n;
    }
    return true;
}

bool checkDescription(const char* text)
{
    if (!checkLineText(text))
        return false;
    size_t n = text == nullptr ? 0 : std::strlen(text);
    if (n > 0 && text[n - 1] == '\\') {
        showRefusedChar('\\');
        return false;
    }
    return true;
}

// ---- blocks ----------------------------------------------------------------------

std::string printcapMarker(const char* which, const char* queue)
{
    return "# >>>>>>>>>>>> " + nonNull(which) + " of entry for " + nonNull(queue) +
           " <<<<<<<<<<<<<\n";
}

std::string printcapEntryText(const char* queue, const char* device, const char* aliases,
                              const char* description, time_t when)
{
    std::string q = nonNull(queue);
    std::string text;
    text += kDashes;
    text += printcapMarker("Start", queue);
    text += "#\n";
    text += "# Printer Description: " + nonNull(description) + "\n";
    text += "#\n";
    char stamp[64];
    if (ctime_r(&when, stamp) == nullptr)
        std::strcpy(stamp, "\n");
    text += std::string("# Added on\t   : ") + stamp;
    text += kDashes;
    std::string names = q;
    if (aliases != nullptr && *aliases != '\0') {
        std::string bars(aliases);
        for (char& c : bars)
            if (c == ',')
                c = '|';
        names += "|" + bars;
    }
    text += names + ":\\\n";
    text += "\t:lp=" + std::string("/dev") + "/." + nonNull(device) + ":\\\n";
    text += "\t:mx#0:pw#0:ph#0:sh:lf=/usr/adm/lpd-errs:\\\n";
    text += std::string("\t:if=") + InstallRootPrefix() + "/usr/corvane" + "/bin" + "/" +
            "halvern_filter" + ":\\\n";
    text += "\t:sd=" + std::string("/var/spool") + "/" + "corvane" + "/vir_queues" + "/" + q +
            ":\n";
    text += "#\n";
    text += printcapMarker("End", queue);
    text += kDashes;
    return text;
}

namespace {

// The line names a spool directory in an "sd=" field (field: "sd=" and
// the directory).
bool namesDirectory(const std::string& line, const std::string& field)
{
    for (size_t at = line.find(field); at != std::string::npos; at = line.find(field, at + 1)) {
        size_t after = at + field.size();
        if (after == line.size() || std::strchr(":\\\r\n", line[after]) != nullptr)
            return true;
    }
    return false;
}

// A marker line of any queue's block.
bool isMarkerLine(const std::string& line)
{
    const std::string head = "# >>>>>>>>>>>> ";
    return line.compare(0, head.size(), head) == 0 &&
           line.find(" of entry for ") != std::string::npos &&
           line.find(" <<<<<<<<<<<<<") != std::string::npos;
}

// The line is the wanted one (which ends in a newline); the last line of
// a file that lacks its final newline counts too.
bool isLine(const std::string& line, const std::string& wanted)
{
    return line == wanted || line + "\n" == wanted;
}

bool carries(const PrintcapEntry& entry, const std::string& name)
{
    return std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end();
}

// Where a queue's block lies in the lines of a printcap text, read as
// either spooler reads them (comments are never entries). A block is whole
// when the queue's two marker lines appear once each, in order, with no
// other queue's marker between them and no entry there of another name;
// and when no entry outside it carries the queue's name (as its first name
// or an alias) or names its spool directory.
struct BlockSpan {
    BlockTrace trace = NO_BLOCK;
    size_t start = 0, end = 0;   // the marker lines
    size_t first = 0, last = 0;  // the lines of the block, frame lines included

    bool inside(size_t line) const { return trace == WHOLE_BLOCK && line > start && line < end; }
};

BlockSpan findBlock(const std::vector<std::string>& lines,
                    const std::vector<PrintcapEntry>& entries, const char* queue)
{
    std::string start = printcapMarker("Start", queue);
    std::string end = printcapMarker("End", queue);
    std::vector<size_t> starts, ends;
    for (size_t i = 0; i < lines.size(); i++) {
        if (isLine(lines[i], start))
            starts.push_back(i);
        else if (isLine(lines[i], end))
            ends.push_back(i);
    }
    // The lines of entries that name the queue's spool directory.
    std::string directory = "sd=" + queueDirPath(queue);
    std::vector<size_t> traces;
    for (const PrintcapEntry& entry : entries)
        for (size_t i : entry.lines)
            if (namesDirectory(lines[i], directory))
                traces.push_back(i);
    BlockSpan span;
    // An entry that carries the queue's name is a trace of it too, in a
    // file without its block (printcap.local) as much as beside it.
    bool named = std::any_of(entries.begin(), entries.end(),
                             [&](const PrintcapEntry& entry) { return carries(entry, queue); });
    if (starts.empty() && ends.empty() && traces.empty() && !named)
        return span;
    span.trace = DAMAGED_BLOCK;
    if (starts.size() != 1 || ends.size() != 1 || ends[0] < starts[0])
        return span;
    size_t first = starts[0], last = ends[0];
    auto inside = [&](size_t i) { return i > first && i < last; };
    for (size_t i = first + 1; i < last; i++)
        if (isMarkerLine(lines[i]))
            return span;
    for (size_t i : traces)
        if (!inside(i))
            return span;
    for (const PrintcapEntry& entry : entries) {
        bool begins = inside(entry.lines.front());
        if (begins && !entry.names.empty() && entry.names.front() != queue)
            return span;
        if (!begins && carries(entry, queue))
            return span;
    }
    span.start = first;
    span.end = last;
    // The dashed frame lines belong to the block; anything else stays.
    if (first > 0 && lines[first - 1] == kDashes)
        first--;
    if (last + 1 < lines.size() && isLine(lines[last + 1], kDashes))
        last++;
    span.trace = WHOLE_BLOCK;
    span.first = first;
    span.last = last;
    return span;
}

BlockSpan findBlock(const std::vector<std::string>& lines, const char* queue)
{
    return findBlock(lines, readPrintcapEntries(lines), queue);
}

}  // namespace

bool removeBlockFromText(std::string& text, const char* queue, std::string* block)
{
    std::vector<std::string> lines = printcapLines(text);
    BlockSpan span = findBlock(lines, queue);
    if (span.trace != WHOLE_BLOCK)
        return false;
    std::string out, taken;
    for (size_t i = 0; i < lines.size(); i++)
        (i < span.first || i > span.last ? out : taken) += lines[i];
    text.swap(out);
    if (block != nullptr)
        block->swap(taken);
    return true;
}

BlockTrace blockTraceInText(const std::string& text, const char* queue)
{
    return findBlock(printcapLines(text), queue).trace;
}

bool hasDosLineEnds(const std::string& text)
{
    return text.find("\r\n") != std::string::npos;
}

void showBlockRefused(const char* file, const std::string& text, const char* tag)
{
    NLSShow(msg::VNTModifyError, MESSAGE_ERROR, tag, nullptr, file);
    if (hasDosLineEnds(text))
        NLSShow(msg::VNTPrintcapDosLines, MESSAGE_ERROR, tag, nullptr, file);
}

namespace {

// Appends an entry block on a line of its own.
void appendBlock(std::string& text, const std::string& block)
{
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    text += block;
}

// Reports a rewrite that failed with the message of the step that failed,
// followed by the system's reason (err) where the system refused.
int reportRewrite(ReplaceResult r, int err, const char* file, int missingMessage, const char* tag)
{
    switch (r) {
    case REPLACE_DONE:
        return 0;
    case REPLACE_DECLINED:
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, tag, nullptr, file);
        return -1;
    case REPLACE_NO_FILE:
        if (err == ENOLCK)
            return -1;  // the lock's message alone
        NLSShow(missingMessage, MESSAGE_ERROR, tag, nullptr, file);
        break;
    case REPLACE_REFUSED:
        ShowPathRefused(MESSAGE_ERROR, tag);
        return -1;
    case REPLACE_CHANGED:
        NLSShow(msg::GENFileChangedMeanwhile, MESSAGE_ERROR, tag, nullptr, file);
        return -1;
    case REPLACE_NO_WRITE:
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, tag, nullptr, file);
        break;
    case REPLACE_NO_MODE:
        NLSShow(msg::VNTOwnership, MESSAGE_ERROR, tag, nullptr, file);
        break;
    }
    ShowWriteFailure(file, err, MESSAGE_ERROR, tag);
    return -1;
}

// The two blocks say the same but for the date they were added.
bool sameBlock(const std::string& a, const std::string& b)
{
    auto undated = [](const std::string& block) {
        std::string out;
        for (const std::string& line : printcapLines(block))
            if (line.compare(0, 10, "# Added on") != 0)
                out += line;
        return out;
    };
    return undated(a) == undated(b);
}

// A printcap text holds the queue's whole block as block says it.
std::function<bool(const std::string&)> holdsBlock(const char* queue, const std::string& block)
{
    return [queue, block](const std::string& text) {
        std::string rest = text, found;
        return removeBlockFromText(rest, queue, &found) && sameBlock(found, block);
    };
}

// A printcap text holds nothing of the queue's block.
std::function<bool(const std::string&)> holdsNoBlock(const char* queue)
{
    return [queue](const std::string& text) { return blockTraceInText(text, queue) == NO_BLOCK; };
}

// Edits the text of a printcap file under the rewrite lock (keeping its
// mode and owner, through a symbolic link; create: a missing file starts
// empty, mode 0644) and reports a failure; 0 or -1. carried tells of a
// text that another program kept changing under the rewrite whether it
// holds the change all the same.
int editPrintcap(const char* file, const std::function<bool(std::string&)>& edit,
                 const std::function<bool(const std::string&)>& carried, bool create,
                 int missingMessage, const char* tag)
{
    std::string seen;
    ReplaceOptions options{create, -1, true};
    options.carried = carried;
    ReplaceResult r = ReplaceFile(
        hostPath(file),
        [&](const std::string& old, bool, std::string& text) {
            seen = old;
            text = old;
            return edit(text);
        },
        options);
    if (r == REPLACE_DECLINED) {
        showBlockRefused(file, seen, tag);
        return -1;
    }
    return reportRewrite(r, errno, file, missingMessage, tag);
}

bool entryArgumentsValid(const char* queue, const char* device, const char* aliases,
                         const char* description)
{
    return checkStoreName(queue) && checkStoreName(device) && checkAliasList(aliases) &&
           checkDescription(description);
}

}  // namespace

int writePrintcapEntry(const char* queue, const char* device, const char* aliases,
                       const char* description, const char* file)
{
    if (!entryArgumentsValid(queue, device, aliases, description))
        return -1;
    std::string block = printcapEntryText(queue, device, aliases, description, time(nullptr));
    return editPrintcap(
        file,
        [&](std::string& text) {
            appendBlock(text, block);
            return true;
        },
        holdsBlock(queue, block), true, msg::VNTPathError, "I_P");
}

int removePrintcapEntry(const char* queue, const char* file)
{
    if (!checkStoreName(queue))
        return -1;
    return editPrintcap(
        file, [&](std::string& text) { return removeBlockFromText(text, queue); },
        holdsNoBlock(queue), false, msg::VNTCantOpen, "R_P");
}

int replacePrintcapBlock(const char* queue, const char* device, const char* aliases,
                         const char* description, const char* file, std::string* old)
{
    if (!entryArgumentsValid(queue, device, aliases, description))
        return -1;
    std::string block = printcapEntryText(queue, device, aliases, description, time(nullptr));
    // The block to put back is the one the command found: a later round
    // may find its own block in a save made on its file.
    bool first = true;
    return editPrintcap(
        file,
        [&](std::string& text) {
            std::string was;
            if (!removeBlockFromText(text, queue, &was))
                return false;
            if (old != nullptr && first)
                *old = was;
            first = false;
            appendBlock(text, block);
            return true;
        },
        holdsBlock(queue, block), false, msg::VNTCantOpen, "R_P");
}

int putBackPrintcapBlock(const StoreName& queue, const std::string& block, const char* file)
{
    return editPrintcap(
        file,
        [&](std::string& text) {
            removeBlockFromText(text, queue.c_str());
            appendBlock(text, block);
            return true;
        },
        holdsBlock(queue.c_str(), block), true, msg::VNTCantOpen, "R_P");
}

int syncPrintcapBlock(const char* queue, const char* device, const char* aliases,
                      const char* description, const char* file)
{
    if (!entryArgumentsValid(queue, device, aliases, description))
        return -1;
    std::string block = printcapEntryText(queue, device, aliases, description, time(nullptr));
    bool damaged = false;
    std::string seen;
    ReplaceResult r = ReplaceFile(
        hostPath(file),
        [&](const std::string& old, bool, std::string& text) {
            seen = old;
            text = old;
            std::string was;
            if (removeBlockFromText(text, queue, &was)) {
                if (sameBlock(was, block))
                    return false;
            } else if (blockTraceInText(old, queue) != NO_BLOCK) {
                damaged = true;
                return false;
            }
            appendBlock(text, block);
            return true;
        },
        ReplaceOptions{true, -1, true, -1, -1, 0, holdsBlock(queue, block)});
    if (r == REPLACE_DECLINED && damaged) {
        showBlockRefused(file, seen, "R_P");
        return -1;
    }
    return r == REPLACE_DECLINED ? 0 : reportRewrite(r, errno, file, msg::VNTCantOpen, "R_P");
}

bool printcapBlockIs(const char* queue, const char* device, const char* aliases,
                     const char* description)
{
    std::string text, block;
    return ReadWholeFile(hostPath(PRINTCAP_FILE), text) &&
           removeBlockFromText(text, queue, &block) &&
           sameBlock(block, printcapEntryText(queue, device, aliases, description, 0));
}

bool printcapLocalHasBlock(const char* queue)
{
    std::string text;
    return printcapLocalExists() && ReadWholeFile(hostPath(PRINTCAP_LOCAL_FILE), text) &&
           removeBlockFromText(text, queue);
}

namespace {

// Removes the queue's block from one file when it holds one (taken receives
// it); 0 also when it holds none (or is missing), -1 after the messages of
// a failed rewrite.
int removeBlockIfPresent(const char* queue, const char* file, std::string* taken)
{
    ReplaceResult r = ReplaceFile(
        hostPath(file),
        [&](const std::string& old, bool, std::string& text) {
            text = old;
            std::string was;
            if (!removeBlockFromText(text, queue, &was))
                return false;
            // The block the command found goes back should the rest fail.
            if (taken != nullptr && taken->empty())
                *taken = was;
            return true;
        },
        ReplaceOptions{false, -1, true, -1, -1, 0, holdsNoBlock(queue)});
    int err = errno;
    if (r == REPLACE_DECLINED || (r == REPLACE_NO_FILE && err == ENOENT))
        return 0;
    return reportRewrite(r, err, file, msg::VNTCantOpen, "R_P");
}

// The printcap files that may hold blocks: /etc/printcap, and
// /etc/printcap.local when it is a regular file.
std::vector<const char*> printcapFiles()
{
    std::vector<const char*> files{PRINTCAP_FILE};
    if (printcapLocalExists())
        files.push_back(PRINTCAP_LOCAL_FILE);
    return files;
}

// The texts of the printcap files that can be read, with their names.
std::vector<std::pair<const char*, std::string>> printcapTexts()
{
    std::vector<std::pair<const char*, std::string>> texts;
    for (const char* file : printcapFiles()) {
        std::string text;
        if (ReadWholeFile(hostPath(file), text))
            texts.emplace_back(file, std::move(text));
    }
    return texts;
}

}  // namespace

std::vector<std::string> blockQueuesInText(const std::string& text)
{
    const std::string head = "# >>>>>>>>>>>> Start of entry for ";
    const std::string tail = " <<<<<<<<<<<<<\n";
    std::vector<std::string> lines = printcapLines(text);
    std::vector<PrintcapEntry> entries = readPrintcapEntries(lines);
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::string name = line.substr(head.size(), line.size() - head.size() - tail.size());
        if (findBlock(lines, entries, name.c_str()).trace == WHOLE_BLOCK)
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> printcapBlockQueues()
{
    std::vector<std::string> all;
    for (const auto& [file, text] : printcapTexts())
        for (const std::string& name : blockQueuesInText(text))
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(name);
    return all;
}

bool printcapHasBlock(const char* queue)
{
    for (auto& [file, text] : printcapTexts())
        if (removeBlockFromText(text, queue))
            return true;
    return false;
}

int removePrintcapEntries(const StoreName& queue)
{
    // printcap.local first: until /etc/printcap loses the block the spooler
    // still has the whole queue.
    std::string local;
    if (printcapLocalExists() &&
        removeBlockIfPresent(queue.c_str(), PRINTCAP_LOCAL_FILE, &local) != 0)
        return -1;
    if (removeBlockIfPresent(queue.c_str(), PRINTCAP_FILE, nullptr) == 0)
        return 0;
    // The queue stays: printcap.local gets its block back.
    if (!local.empty())
        putBackPrintcapBlock(queue, local, PRINTCAP_LOCAL_FILE);
    return -1;
}

BlockTrace printcapTrace(const char* queue, std::string* file)
{
    BlockTrace worst = NO_BLOCK;
    for (const auto& [f, text] : printcapTexts()) {
        BlockTrace trace = blockTraceInText(text, queue);
        if (trace > worst) {
            worst = trace;
            if (file != nullptr)
                *file = f;
        }
    }
    return worst;
}

int checkPrintcapBlocks(const char* queue, bool inPrintcap)
{
    for (const char* file : printcapFiles()) {
        std::string text;
        bool read = ReadWholeFile(hostPath(file), text);
        BlockTrace trace = read ? blockTraceInText(text, queue) : NO_BLOCK;
        bool needed = inPrintcap && std::strcmp(file, PRINTCAP_FILE) == 0;
        if (trace == DAMAGED_BLOCK || (needed && trace != WHOLE_BLOCK)) {
            showBlockRefused(file, text, "R_P");
            return -1;
        }
    }
    return 0;
}

std::vector<PrintcapInclusion> inclusionsInText(const std::string& text, const char* queue,
                                                const std::vector<std::string>& names)
{
    std::vector<std::string> lines = printcapLines(text);
    std::vector<PrintcapEntry> entries = readPrintcapEntries(lines);
    BlockSpan span = findBlock(lines, entries, queue);
    std::vector<PrintcapInclusion> found;
    for (const PrintcapEntry& entry : entries) {
        if (span.inside(entry.lines.front()))
            continue;
        for (const std::string& name : entry.includes) {
            PrintcapInclusion inclusion{entry.names.empty() ? "" : entry.names.front(), name};
            if (std::find(names.begin(), names.end(), name) != names.end() &&
                std::find(found.begin(), found.end(), inclusion) == found.end())
                found.push_back(inclusion);
        }
    }
    return found;
}

std::vector<std::string> blockNamesInText(const std::string& text, const char* queue)
{
    std::vector<std::string> lines = printcapLines(text);
    std::vector<PrintcapEntry> entries = readPrintcapEntries(lines);
    BlockSpan span = findBlock(lines, entries, queue);
    std::vector<std::string> names;
    for (const PrintcapEntry& entry : entries)
        if (span.inside(entry.lines.front()) && carries(entry, queue))
            for (const std::string& name : entry.names)
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
    return names;
}

bool printcapCarriesName(const char* name)
{
    for (const auto& [file, text] : printcapTexts())
        for (const PrintcapEntry& entry : readPrintcapEntries(printcapLines(text)))
            if (carries(entry, nonNull(name)))
                return true;
    return false;
}

void showBlockDrift(const char* queue)
{
    std::optional<StoreName> name = StoreName::tested(queue);
    if (!name)
        return;
    QueueFolder folder(std::move(*name));
    QueueBlockValues values;
    if (!queueBlockValues(folder, values, true))
        return;
    std::string made = printcapEntryText(queue, values.device.c_str(), values.aliases.c_str(),
                                         values.description.c_str(), 0);
    for (auto& [file, text] : printcapTexts()) {
        std::string block;
        if (removeBlockFromText(text, queue, &block) && !sameBlock(block, made))
            NLSShow(msg::VNTPrintcapBlockDrifted, MESSAGE_INFO, "Q_R", nullptr, queue, file);
    }
}

int checkPrintcapInclusions(const char* queue, const char* keptAliases)
{
    std::vector<std::pair<const char*, std::string>> texts = printcapTexts();
    // The names that go: every name of the queue's entries in its blocks,
    // but for those the change keeps. Without a block nothing goes.
    std::vector<std::string> going;
    for (const auto& [file, text] : texts)
        for (const std::string& name : blockNamesInText(text, queue))
            if (std::find(going.begin(), going.end(), name) == going.end())
                going.push_back(name);
    if (keptAliases != nullptr) {
        std::string kept = std::string(",") + queue + "," + keptAliases + ",";
        going.erase(std::remove_if(going.begin(), going.end(),
                                   [&](const std::string& name) {
                                       return kept.find("," + name + ",") != std::string::npos;
                                   }),
                    going.end());
    }
    for (const auto& [file, text] : texts) {
        std::vector<PrintcapInclusion> found = inclusionsInText(text, queue, going);
        if (!found.empty()) {
            NLSShow(msg::VNTPrintcapIncluded, MESSAGE_ERROR, "R_P", nullptr,
                    found[0].entry.c_str(), file, queue, found[0].name.c_str());
            return -1;
        }
    }
    return 0;
}

int checkPrintcapFiles()
{
    // printcap.local too where it is no regular file: what is in its place
    // (a FIFO, a link the rule does not follow) is named, never passed over.
    for (const char* file : {PRINTCAP_FILE, PRINTCAP_LOCAL_FILE}) {
        std::string text;
        if (ReadSystemFile(hostPath(file), kSystemFileLimit, text) == SYSTEM_FILE_REFUSED) {
            ShowPathRefused(MESSAGE_ERROR, "R_P");
            return -1;
        }
    }
    return 0;
}

bool printcapLocalExists()
{
    UniqueFd fd;
    return OpenSystemFile(hostPath(PRINTCAP_LOCAL_FILE), kSystemFileLimit, fd) == SYSTEM_FILE_OK;
}

int addPrintcapEntries(const char* queue, NodePtr* tree)
{
    std::string device = formValue(tree, "device_name");
    std::string aliases = formValue(tree, "aliases_list");
    std::string description = formValue(tree, "printer_desc");
    if (writePrintcapEntry(queue, device.c_str(), aliases.c_str(), description.c_str(),
                           PRINTCAP_FILE) != 0)
        return -1;
    if (!printcapLocalExists())
        return 0;
    return writePrintcapEntry(queue, device.c_str(), aliases.c_str(), description.c_str(),
                              PRINTCAP_LOCAL_FILE);
}

// ---- device nodes -----------------------------------------------------------------

std::string deviceNodePath(const char* device)
{
    return std::string("/dev") + "/." + nonNull(device);
}

bool nullDeviceNumber(dev_t& number)
{
    struct stat null;
    if (lstat(hostPath("/dev/null").c_str(), &null) != 0 && lstat("/dev/null", &null) != 0)
        return false;
    number = null.st_rdev;
    return true;
}

int makeNodeAt(const std::string& path, unsigned mode, dev_t number, uid_t owner, gid_t group)
{
    mode_t old = umask(0);
    int rc = mknod(path.c_str(), S_IFCHR | (mode & 07777), number);
    int e = errno;
    umask(old);
    if (rc != 0) {
        errno = e;
        return -1;
    }
    // Owner and group as asked, not the caller's (a set-uid run keeps its
    // user's group); the mode again, which a change of owner may clear.
    if (geteuid() == 0 && (lchown(path.c_str(), owner, group) != 0 ||
                           chmod(path.c_str(), mode & 07777) != 0)) {
        e = errno;
        unlink(path.c_str());
        errno = e;
        return -1;
    }
    return 0;
}

int makeDeviceNode(const char* device)
{
    if (!checkStoreName(device))
        return -1;
    std::string node = deviceNodePath(device);
    std::string path = hostPath(node);
    dev_t null = 0;
    if (!nullDeviceNumber(null)) {
        NLSShow(msg::VNTCommandFailed, MESSAGE_ERROR, "R_P", nullptr, "lstat");
        return -1;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        // A node of the number a device's node has (left by a removed
        // device) is taken as made; anything else there is not ours.
        if (!S_ISCHR(st.st_mode) || st.st_rdev != null) {
            NLSShow(msg::VNTPathExists, MESSAGE_ERROR, "R_P", nullptr, node.c_str());
            return -1;
        }
        if (geteuid() == 0 && (lchown(path.c_str(), 0, 0) != 0 || chmod(path.c_str(), 0666) != 0)) {
            NLSShow(msg::VNTOwnership, MESSAGE_ERROR, "R_P", nullptr, node.c_str());
            return -1;
        }
        return 0;
    }
    if (makeNodeAt(path, 0666, null, 0, 0) != 0) {
        NLSShow(msg::VNTCommandFailed, MESSAGE_ERROR, "R_P", nullptr, "mknod");
        return -1;
    }
    return 0;
}
