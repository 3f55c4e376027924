// Definition files of the store, written from a form tree and read back.
//
// Definition file: one "tag=value\n" line per tagged value of the form tree,
// depth first in item order (lists: the selected item's value; strings: the
// text; numbers: the value text); no header, no quoting. A file is a valid
// definition of N when it is a regular file of 1 to 4,999 bytes whose first
// "device_name" (devices) or "queue_name" (queues) line holds N.
// Each line is read up to 1,023 characters (the rest as the next line); a
// tag written twice: readKeyValue takes the first line, loadDefinitionFile
// puts both in the ParamList, the later found first.
#include "engine/vstore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/printcap.h"
#include "engine/server_link.h"
#include "engine/store_dirs.h"
#include "engine/vstore_parts.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/param_list.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

using namespace vstore;

namespace {

// Calls visit(tag, value) for every tagged value of the tree, depth first;
// stops when visit returns false.
template <typename Visit>
bool walkValues(const NodePtr* node, Visit& visit)
{
    if (node == nullptr || node->data == nullptr)
        return true;
    switch (node->kind) {
    case MENU: {
        auto* menu = static_cast<const MenuNode*>(node->data);
        for (int i = 0; i < menu->no_of_items; i++)
            if (!walkValues(&menu->items[i], visit))
                return false;
        return true;
    }
    case SCLIST:
    case DYNLIST: {
        auto* list = static_cast<const ListNode*>(node->data);
        if (list->tag == nullptr)
            return true;
        int at = list->current;
        if (at < 0 || at >= list->no_of_items)
            at = list->previous;
        const char* value = "";
        if (at >= 0 && at < list->no_of_items && list->items[at].value != nullptr)
            value = list->items[at].value;
        return visit(list->tag, value);
    }
    case STRING: {
        auto* field = static_cast<const StringNode*>(node->data);
        if (field->tag == nullptr)
            return true;
        return visit(field->tag, field->current ? field->current : "");
    }
    case NUMBER: {
        auto* field = static_cast<const NumberNode*>(node->data);
        if (field->tag == nullptr)
            return true;
        return visit(field->tag, field->value_text ? field->value_text : "");
    }
    default:
        return true;
    }
}

bool isLineSafe(const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        if (*p == '\n' || *p == '\r' || *p == '\0')
            return false;
    return true;
}

// Temporary files of createFileAt: ".new.<name>.XXXXXX".
const char* const kNewPrefix = ".new.";

// Puts a new file name in the directory dirfd with the text, all or
// nothing; Exists when something is already there, Failed on another
// failure (err tells why).
NewFile createFileAt(int dirfd, const std::string& name, const std::string& text, int& err)
{
    std::string temporary;
    err = 0;
    UniqueFd fd(MakeTemporaryAt(dirfd, kNewPrefix + name + ".", temporary));
    if (!fd.valid()) {
        err = errno;
        return NewFile::Failed;
    }
    // The store's files are root's whoever runs the command: a member of
    // the command's group (a set-uid run) keeps no group of his own on them.
    bool ok = WriteAllToFd(fd.get(), text) && fchmod(fd.get(), 0644) == 0 &&
              (geteuid() != 0 || fchown(fd.get(), 0, 0) == 0) && fsync(fd.get()) == 0;
    if (!ok)
        err = errno;
    if (close(fd.release()) != 0 && ok) {
        ok = false;
        err = errno;
    }
    NewFile result = NewFile::Failed;
    if (ok) {
        if (linkat(dirfd, temporary.c_str(), dirfd, name.c_str(), 0) == 0)
            result = NewFile::Made;
        else if (errno == EEXIST)
            result = NewFile::Exists;
        else
            err = errno;
    }
    unlinkat(dirfd, temporary.c_str(), 0);
    return result;
}

// Reads the tag=value lines of a definition text; each line is cut at
// 1,023 characters (the rest is read as the next line) as the readers
// always did.
template <typename Line>
void definitionLines(const std::string& text, Line line)
{
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        size_t len = std::min<size_t>(1023, (nl == std::string::npos ? text.size() : nl + 1) - at);
        std::string piece = text.substr(at, len);
        at += len;
        piece = piece.substr(0, piece.find('\0'));
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        size_t eq = piece.find('=');
        std::string tag = piece.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
        if (tag.empty())
            continue;
        if (!line(tag, value))
            break;
    }
}

}  // namespace

namespace vstore {

bool menuDefinitionText(NodePtr* tree, std::string& text)
{
    if (tree == nullptr || tree->kind != MENU) {
        NLSShow(msg::VNTBadPointer, MESSAGE_ERROR, "Q_D_I", nullptr, tree ? tree->kind : 0);
        return false;
    }
    return definitionText(tree, text);
}

NewFile createStoreFile(const std::string& logical, const std::string& text, int& err)
{
    std::string dir, name;
    splitStorePath(logical, dir, name);
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid()) {
        err = errno;
        return NewFile::Failed;
    }
    return createFileAt(fd.get(), name, text, err);
}

ReplaceResult rewriteStoreFile(const std::string& logical, const std::string& text)
{
    std::string dir, name;
    splitStorePath(logical, dir, name);
    UniqueFd fd(openStoreDirectory(dir));
    if (!fd.valid())
        return REPLACE_NO_FILE;
    return ReplaceFileAt(
        fd.get(), name,
        [&](const std::string&, bool, std::string& content) {
            content = text;
            return true;
        },
        ReplaceOptions{true, 0644, false, 0, 0, DEFINITION_FILE_LIMIT - 1});
}

CheckedRead readDefinition(const char* path, std::string& text, bool quiet)
{
    CheckedRead r = readStoreFile(path, DEFINITION_FILE_LIMIT - 1, text);
    if (r == CHECKED_REFUSED && !quiet)
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "G_T_V", nullptr,
                    OutsideText(path).terminal());
    return r;
}

bool definitionValue(const std::string& text, const char* tag, std::string& value)
{
    bool found = false;
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        if (t != tag)
            return true;
        value = v;
        found = true;
        return false;
    });
    return found;
}

bool validDefinition(const std::string& logical, const char* tag, const char* name)
{
    std::string text, value;
    return readDefinition(logical.c_str(), text, true) == CHECKED_READ && !text.empty() &&
           definitionValue(text, tag, value) && value == name;
}

}  // namespace vstore

// ---- form trees -------------------------------------------------------------------

std::string formValue(NodePtr* tree, const char* tag)
{
    std::string found;
    auto visit = [&](const char* t, const char* v) {
        if (tag != nullptr && std::strcmp(t, tag) == 0) {
            found = v;
            return false;
        }
        return true;
    };
    walkValues(tree, visit);
    return found;
}

bool definitionText(NodePtr* tree, std::string& text)
{
    text.clear();
    bool ok = true;
    auto visit = [&](const char* t, const char* v) {
        if (!isLineSafe(t) || std::strchr(t, '=') != nullptr || !isLineSafe(v) ||
            !checkLineText(v)) {
            ok = false;
            return false;
        }
        text += t;
        text += '=';
        text += v;
        text += '\n';
        return true;
    };
    walkValues(tree, visit);
    return ok;
}

// ---- definition files ------------------------------------------------------------

int writeDefinitionFile(const char* path, NodePtr* tree)
{
    std::string text;
    if (!menuDefinitionText(tree, text))
        return -1;
    ReplaceResult r = rewriteStoreFile(path, text);
    if (r == REPLACE_REFUSED) {
        NLSShow(msg::VNTBadStoreFile, MESSAGE_ERROR, "Q_D_I", nullptr,
                    OutsideText(path).terminal());
        return -1;
    }
    if (r != REPLACE_DONE) {
        int err = errno;
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Q_D_I", nullptr,
                    OutsideText(path).terminal());
        ShowWriteFailure(path, err, MESSAGE_ERROR, "Q_D_I");
        return -1;
    }
    return 0;
}

int readKeyValue(const char* path, const char* tag, std::string& value)
{
    std::string text;
    CheckedRead r = readDefinition(path, text, false);
    // Without a management server an unreadable file is no news.
    if (r != CHECKED_READ) {
        if (r != CHECKED_REFUSED && !RunsServerless())
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "G_T_V", nullptr,
                    OutsideText(path).terminal());
        return -1;
    }
    bool found = false;
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        if (tag != nullptr && t == tag) {
            value = v;
            found = true;
            return false;
        }
        return true;
    });
    return found ? 0 : -1;
}

int readKeyValue(const char* path, const char* tag, char* buffer, size_t size)
{
    std::string value;
    if (readKeyValue(path, tag, value) != 0)
        return -1;
    if (buffer != nullptr && size > 0) {
        std::strncpy(buffer, value.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return 0;
}

int loadDefinitionFile(const char* path)
{
    std::string text;
    CheckedRead r = readDefinition(path, text, false);
    if (r != CHECKED_READ) {
        if (r != CHECKED_REFUSED)
            NLSShow(msg::GENCouldNotOpenFile, MESSAGE_ERROR, "Show_V", nullptr,
                    OutsideText(path).terminal());
        return -1;
    }
    definitionLines(text, [&](const std::string& t, const std::string& v) {
        ParamListAdd(t.c_str(), v.c_str());
        return true;
    });
    return 0;
}
