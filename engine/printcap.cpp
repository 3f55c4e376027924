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
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "runtime/file_replace.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/whole_file.h"

namespace {

const char* const kDashes = "#--------------------------------------------------------\n";

std::string nonNull(const char* text)
{
    return text == nullptr ? std::string() : std::string(text);
}

void showRefusedChar(char c)
{
    NLSShow(msg::VNTInvalidChar, MESSAGE_ERROR, "BadName", nullptr, c);
}

// Splits text into lines, each keeping its newline (a last line without
// one is kept as it is).
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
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

bool checkLineText(const char* text)
{
    if (text == nullptr)
        return true;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        if (*p < 0x20 || *p == 0x7f || (*p >= 0x80 && *p < 0xa0)) {
            showRefusedChar((char)*p);
            return false;
        }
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

// The line names the queue's spool directory in an "sd=" field.
bool namesQueueDirectory(const std::string& line, const char* queue)
{
    std::string field = "sd=" + queueDirPath(queue);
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

// The first name of the printcap entry that line i starts; "" when the
// line starts none (a comment, a blank line, a field or a continued line).
std::string entryNameAt(const std::vector<std::string>& lines, size_t i)
{
    const std::string& line = lines[i];
    if (line.empty() || std::strchr("# \t:|\r\n", line[0]) != nullptr)
        return "";
    if (i > 0) {
        const std::string& prev = lines[i - 1];
        size_t n = prev.size();
        while (n > 0 && (prev[n - 1] == '\n' || prev[n - 1] == '\r'))
            n--;
        if (n > 0 && prev[n - 1] == '\\' && prev[0] != '#')
            return "";
    }
    return line.substr(0, line.find_first_of("|:\\\r\n"));
}

// Where a queue's block lies in the lines of a printcap text. A block is
// whole when the queue's two marker lines appear once each, in order, with
// no other queue's marker between them and no entry there of another name;
// and when no entry outside it has the queue's name or spool directory.
struct BlockSpan {
    BlockTrace trace = NO_BLOCK;
    size_t first = 0, last = 0;  // the lines of the block, frame lines included
};

BlockSpan findBlock(const std::vector<std::string>& lines, const char* queue)
{
    std::string start = printcapMarker("Start", queue);
    std::string end = printcapMarker("End", queue);
    std::vector<size_t> starts, ends;
    bool traces = false;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i] == start)
            starts.push_back(i);
        else if (lines[i] == end)
            ends.push_back(i);
        else if (namesQueueDirectory(lines[i], queue))
            traces = true;
    }
    BlockSpan span;
    if (starts.empty() && ends.empty() && !traces)
        return span;
    span.trace = DAMAGED_BLOCK;
    if (starts.size() != 1 || ends.size() != 1 || ends[0] < starts[0])
        return span;
    size_t first = starts[0], last = ends[0];
    for (size_t i = 0; i < lines.size(); i++) {
        bool inside = i > first && i < last;
        std::string name = entryNameAt(lines, i);
        if (inside && (isMarkerLine(lines[i]) || (!name.empty() && name != queue)))
            return span;
        if (!inside && i != first && i != last &&
            (name == queue || namesQueueDirectory(lines[i], queue)))
            return span;
    }
    // The dashed frame lines belong to the block; anything else stays.
    if (first > 0 && lines[first - 1] == kDashes)
        first--;
    if (last + 1 < lines.size() && lines[last + 1] == kDashes)
        last++;
    span.trace = WHOLE_BLOCK;
    span.first = first;
    span.last = last;
    return span;
}

}  // namespace

bool removeBlockFromText(std::string& text, const char* queue, std::string* block)
{
    std::vector<std::string> lines = splitLines(text);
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
    return findBlock(splitLines(text), queue).trace;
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
        NLSShow(missingMessage, MESSAGE_ERROR, tag, nullptr, file);
        break;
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

// Edits the text of a printcap file under the rewrite lock (keeping its
// mode and owner, through a symbolic link; create: a missing file starts
// empty, mode 0644) and reports a failure; 0 or -1.
int editPrintcap(const char* file, const std::function<bool(std::string&)>& edit, bool create,
                 int missingMessage, const char* tag)
{
    std::string seen;
    ReplaceResult r = ReplaceFile(
        hostPath(file),
        [&](const std::string& old, bool, std::string& text) {
            seen = old;
            text = old;
            return edit(text);
        },
        ReplaceOptions{create, -1, true});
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
        true, msg::VNTPathError, "I_P");
}

int removePrintcapEntry(const char* queue, const char* file)
{
    if (!checkStoreName(queue))
        return -1;
    return editPrintcap(
        file, [&](std::string& text) { return removeBlockFromText(text, queue); }, false,
        msg::VNTCantOpen, "R_P");
}

int replacePrintcapBlock(const char* queue, const char* device, const char* aliases,
                         const char* description, const char* file, std::string* old)
{
    if (!entryArgumentsValid(queue, device, aliases, description))
        return -1;
    std::string block = printcapEntryText(queue, device, aliases, description, time(nullptr));
    return editPrintcap(
        file,
        [&](std::string& text) {
            if (!removeBlockFromText(text, queue, old))
                return false;
            appendBlock(text, block);
            return true;
        },
        false, msg::VNTCantOpen, "R_P");
}

int putBackPrintcapBlock(const char* queue, const std::string& block, const char* file)
{
    if (!checkStoreName(queue))
        return -1;
    return editPrintcap(
        file,
        [&](std::string& text) {
            removeBlockFromText(text, queue);
            appendBlock(text, block);
            return true;
        },
        true, msg::VNTCantOpen, "R_P");
}

namespace {

// The two blocks say the same but for the date they were added.
bool sameBlock(const std::string& a, const std::string& b)
{
    auto undated = [](const std::string& block) {
        std::string out;
        for (const std::string& line : splitLines(block))
            if (line.compare(0, 10, "# Added on") != 0)
                out += line;
        return out;
    };
    return undated(a) == undated(b);
}

}  // namespace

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
        ReplaceOptions{true, -1, true});
    if (r == REPLACE_DECLINED && damaged) {
        showBlockRefused(file, seen, "R_P");
        return -1;
    }
    return r == REPLACE_DECLINED ? 0 : reportRewrite(r, errno, file, msg::VNTCantOpen, "R_P");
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
            return removeBlockFromText(text, queue, taken);
        },
        ReplaceOptions{false, -1, true});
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

}  // namespace

std::vector<std::string> blockQueuesInText(const std::string& text)
{
    const std::string head = "# >>>>>>>>>>>> Start of entry for ";
    const std::string tail = " <<<<<<<<<<<<<\n";
    std::vector<std::string> names;
    for (const std::string& line : splitLines(text)) {
        if (line.size() <= head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        std::string name = line.substr(head.size(), line.size() - head.size() - tail.size());
        std::string copy = text;
        if (removeBlockFromText(copy, name.c_str()))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> printcapBlockQueues()
{
    std::vector<std::string> all;
    for (const char* file : printcapFiles()) {
        std::string text;
        if (!ReadWholeFile(hostPath(file), text))
            continue;
        for (const std::string& name : blockQueuesInText(text))
            if (std::find(all.begin(), all.end(), name) == all.end())
                all.push_back(name);
    }
    return all;
}

bool printcapHasBlock(const char* queue)
{
    for (const char* file : printcapFiles()) {
        std::string text;
        if (ReadWholeFile(hostPath(file), text) && removeBlockFromText(text, queue))
            return true;
    }
    return false;
}

int removePrintcapEntries(const char* queue)
{
    if (!checkStoreName(queue))
        return -1;
    // printcap.local first: until /etc/printcap loses the block the spooler
    // still has the whole queue.
    std::string local;
    if (printcapLocalExists() && removeBlockIfPresent(queue, PRINTCAP_LOCAL_FILE, &local) != 0)
        return -1;
    if (removeBlockIfPresent(queue, PRINTCAP_FILE, nullptr) == 0)
        return 0;
    // The queue stays: printcap.local gets its block back.
    if (!local.empty())
        putBackPrintcapBlock(queue, local, PRINTCAP_LOCAL_FILE);
    return -1;
}

BlockTrace printcapTrace(const char* queue, std::string* file)
{
    BlockTrace worst = NO_BLOCK;
    for (const char* f : printcapFiles()) {
        std::string text;
        if (!ReadWholeFile(hostPath(f), text))
            continue;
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

bool printcapLocalExists()
{
    struct stat st;
    return lstat(hostPath(PRINTCAP_LOCAL_FILE).c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

int removeDeviceNode(const char* device)
{
    if (!checkStoreName(device))
        return -1;
    std::string path = hostPath(deviceNodePath(device));
    if (unlink(path.c_str()) != 0) {
        NLSShow(msg::VNTUnLinkErr, MESSAGE_ERROR, "R_VDev", nullptr, deviceNodePath(device).c_str());
        return -1;
    }
    return 0;
}
