// Loader of the compiled MIB file and resolver of textual identifiers.
#include "discovery/mib_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "discovery/alloc.h"
#include "runtime/system_files.h"

namespace {

// Bounds the nesting in read_nodes; a deeper file fails to parse instead of using up the stack.
constexpr int kMaxDepth = 256;

// A cursor over the file bytes. Every read checks the remaining length first and leaves p
// unchanged on failure, so a truncated file yields false or null.
struct Reader {
    const unsigned char* p;
    const unsigned char* end;

    bool take(void* out, size_t n)
    {
        if (static_cast<size_t>(end - p) < n)
            return false;
        std::memcpy(out, p, n);
        p += n;
        return true;
    }
    bool u8(unsigned* v)
    {
        unsigned char b;
        if (!take(&b, 1))
            return false;
        *v = b;
        return true;
    }
    // Multi-byte values are big-endian: the bytes 0x01 0x02 give 258.
    bool u16(unsigned* v)
    {
        unsigned char b[2];
        if (!take(b, 2))
            return false;
        *v = unsigned(b[0]) << 8 | b[1];
        return true;
    }
    bool u32(uint32_t* v)
    {
        unsigned char b[4];
        if (!take(b, 4))
            return false;
        *v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        return true;
    }
    // Returns a new NUL-terminated copy of n bytes, which free_mib_tree later releases with
    // std::free.
    char* text(size_t n)
    {
        if (static_cast<size_t>(end - p) < n)
            return nullptr;
        char* t = static_cast<char*>(qv_malloc(n + 1));
        std::memcpy(t, p, n);
        t[n] = '\0';
        p += n;
        return t;
    }
};

// Reads one node's own data (fields 1 to 10).
MibNode* read_node_data(Reader& r, MibNode* parent, unsigned* has_child, unsigned* has_sibling)
{
    unsigned unused, type, desc_len, has_enums;
    char label[kMibLabelSize + 1];
    uint32_t subid;
    if (!r.u8(has_child) || !r.u8(has_sibling) || !r.u8(&unused) ||
        !r.take(label, kMibLabelSize) || !r.u32(&subid) || !r.u16(&type) || !r.u16(&desc_len))
        return nullptr;
    // The label field has a fixed size and need not be terminated in the file; this caps it at
    // kMibLabelSize characters.
    label[kMibLabelSize] = '\0';
    auto* n = static_cast<MibNode*>(qv_calloc(1, sizeof(MibNode)));
    n->label = qv_strdup(label);
    n->subid = subid;
    n->type = static_cast<int>(type);
    n->parent = parent;
    // A zero length leaves description null, from the calloc.
    if (desc_len > 0 && (n->description = r.text(desc_len)) == nullptr) {
        free_mib_tree(n);
        return nullptr;
    }
    if (!r.u8(&has_enums)) {
        free_mib_tree(n);
        return nullptr;
    }
    // Each enum is linked in before its label is read, so on a failure free_mib_tree releases it
    // together with the node.
    MibEnum** tail = &n->enums;
    // The flag before the list says whether a first entry follows; each entry's own first byte
    // says whether another one follows.
    for (unsigned more = has_enums; more != 0;) {
        unsigned value, len;
        if (!r.u8(&more) || !r.u16(&value) || !r.u16(&len)) {
            free_mib_tree(n);
            return nullptr;
        }
        auto* e = static_cast<MibEnum*>(qv_calloc(1, sizeof(MibEnum)));
        // The 16-bit value is taken as signed, so 0xFFFF becomes -1.
        e->value = static_cast<int16_t>(value);
        *tail = e;
        tail = &e->next;
        if ((e->label = r.text(len)) == nullptr) {
            free_mib_tree(n);
            return nullptr;
        }
    }
    return n;
}

// Reads a node, its children and its following siblings; the siblings are
// read in a loop so that only nesting uses the stack.
MibNode* read_nodes(Reader& r, MibNode* parent, int depth)
{
    // Nesting that is too deep fails the whole parse: the null travels up and each level frees
    // what it built.
    if (depth > kMaxDepth)
        return nullptr;
    MibNode* first = nullptr;
    MibNode** link = &first;
    for (;;) {
        unsigned has_child, has_sibling;
        MibNode* n = read_node_data(r, parent, &has_child, &has_sibling);
        if (n == nullptr) {
            free_mib_tree(first);
            return nullptr;
        }
        *link = n;
        link = &n->sibling;
        if (has_child != 0 && (n->child = read_nodes(r, n, depth + 1)) == nullptr) {
            free_mib_tree(first);
            return nullptr;
        }
        // Returns the head of the sibling list, which the caller stores as its child pointer.
        if (has_sibling == 0)
            return first;
    }
}

bool all_digits(const std::string& s)
{
    // Empty text does not count as a number, so an empty part never matches by value.
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

MibNode* parse_compiled_mib(const unsigned char* data, size_t size)
{
    Reader r{data, data + size};
    // The tree is a top-level sibling list whose nodes have null parents; bytes after the last
    // node are ignored.
    return read_nodes(r, nullptr, 0);
}

MibNode* load_compiled_mib(const char* path, bool* refused)
{
    std::string data;
    SystemFile r = ReadSystemFile(path, kMibFileLimit, data);
    // When a pointer is given, refused is written on every call: false on success and false for a
    // plain miss.
    if (refused != nullptr)
        *refused = r == SYSTEM_FILE_REFUSED;
    if (r != SYSTEM_FILE_OK)
        return nullptr;
    return parse_compiled_mib(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

void free_mib_tree(MibNode* root)
{
    // Siblings are freed in the loop and children by recursion, so the stack grows only with
    // nesting, as in the reader.
    while (root != nullptr) {
        MibNode* next = root->sibling;
        free_mib_tree(root->child);
        for (MibEnum* e = root->enums; e != nullptr;) {
            MibEnum* en = e->next;
            std::free(e->label);
            std::free(e);
            e = en;
        }
        std::free(root->label);
        std::free(root->description);
        std::free(root);
        root = next;
    }
}

int mib_resolve(const MibNode* root, const char* text, unsigned long* oid, size_t* length,
                size_t max)
{
    if (root == nullptr || text == nullptr)
        return -1;
    const char* p = text;
    // One leading dot is dropped, so ".1.3" and "1.3" resolve alike.
    if (*p == '.')
        ++p;
    size_t n = 0;
    const MibNode* level = root;   // candidates for the next part (a sibling list)
    bool in_tree = true;
    while (*p != '\0') {
        const char* dot = std::strchr(p, '.');
        std::string part = dot ? std::string(p, static_cast<size_t>(dot - p)) : std::string(p);
        p = dot ? dot + 1 : p + part.size();
        // An empty part, as in "a..b" or with a trailing dot, fails, and so does having more parts
        // than max. Because the check comes before the store, oid never gets more than max
        // entries.
        if (part.empty() || n >= max)
            return -1;
        const MibNode* found = nullptr;
        if (in_tree) {
            // Each part is matched in the current sibling list by number when it is all digits,
            // else by label; a match moves down to that node's children.
            bool number = all_digits(part);
            unsigned long v = number ? std::strtoul(part.c_str(), nullptr, 10) : 0;
            for (const MibNode* c = level; c != nullptr; c = c->sibling)
                if (number ? c->subid == v : part == c->label) {
                    found = c;
                    break;
                }
        }
        if (found != nullptr) {
            oid[n++] = found->subid;
            level = found->child;
            continue;
        }
        // The first part that matches nothing leaves the tree, and from then on every part must be
        // at most 10 digits, so any later name fails. For example, with a top node "iso" of subid
        // 1, "iso.99.5" gives 1, 99, 5 when no child has subid 99.
        if (!all_digits(part) || part.size() > 10)
            return -1;
        in_tree = false;
        oid[n++] = std::strtoul(part.c_str(), nullptr, 10);
    }
    // Empty text, or a single dot, gives no parts and fails; length is set only on success.
    if (n == 0)
        return -1;
    *length = n;
    return 0;
}
