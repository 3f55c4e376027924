// mibc: compiles the readable MIB source (data/mib/corvaned.mib) into the
// compiled MIB file that lanscout loads (layout in discovery/mib_file.h).
// Build-time tool only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One node of the tree read from the source: a line gives one node, and the lines indented one
// level deeper below it become its children, in source order; type is the position of the type
// name in kTypes.
struct Node {
    std::string label;
    uint32_t subid = 0;
    int type = 0;
    std::string description;
    std::vector<std::pair<int, std::string>> enums;
    std::vector<Node> children;
};

// The number written for a type is its position here, so "objid" is 1 and "integer" is 3;
// inserting or reordering names changes the numbers of every later type.
const char* const kTypes[] = {"other",   "objid",   "octetstr",  "integer",   "netaddr",
                              "ipaddr",  "counter", "gauge",     "timeticks", "opaque",
                              "null",    "counter64", "bitstring", "nsapaddr", "uinteger"};

std::string file_name;
// Counts every line read, blank and comment lines too, so a message names the source line the
// reader sees.
int line_number = 0;

// Exits before any output is written, because the output file is only created once the whole
// source has been read.
[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "%s:%d: %s\n", file_name.c_str(), line_number, why.c_str());
    std::exit(1);
}

int type_number(const std::string& name)
{
    for (int i = 0; i < int(sizeof kTypes / sizeof kTypes[0]); ++i)
        if (name == kTypes[i])
            return i;
    fail("unknown type " + name);
}

// A line is a label, a decimal sub-identifier and a type name, then an optional description in
// double quotes, then an optional enum= token; for instance ifType 3 integer "kind"
// enum=1:other,6:ethernet gives subid 3, type 3, description kind and the pairs (1, other) and (6,
// ethernet).
Node parse_line(const std::string& text)
{
    Node n;
    std::istringstream in(text);
    std::string subid, type;
    if (!(in >> n.label >> subid >> type))
        fail("expected: label sub-identifier type");
    // The label goes into a 64-byte field padded with zero bytes, so at most 63 characters leaves
    // at least one zero after it.
    if (n.label.size() >= 64)
        fail("label longer than 63 characters");
    char* end = nullptr;
    unsigned long v = std::strtoul(subid.c_str(), &end, 10);
    // The whole token must be digits (end reaches the terminating zero), and the value must fit
    // the 32-bit field.
    if (*end != '\0' || v > 0xffffffffUL)
        fail("bad sub-identifier " + subid);
    n.subid = static_cast<uint32_t>(v);
    n.type = type_number(type);
    in >> std::ws;
    if (in.peek() == '"') {
        in.get();
        // The description runs to the next double quote, so it cannot hold one; without a closing
        // quote the rest of the line is taken.
        std::getline(in, n.description, '"');
        // Its length is written as a 16-bit count.
        if (n.description.size() > 0xffff)
            fail("description too long");
        in >> std::ws;
    }
    std::string rest;
    // The enumeration is a single blank-free token, so enumeration names cannot contain blanks.
    if (in >> rest) {
        if (rest.compare(0, 5, "enum=") != 0)
            fail("unexpected " + rest);
        std::istringstream items(rest.substr(5));
        std::string item;
        while (std::getline(items, item, ',')) {
            auto colon = item.find(':');
            if (colon == std::string::npos)
                fail("enumeration item without ':'");
            // atoi gives 0 for a value that is not a number; the value is later written as its low
            // 16 bits.
            n.enums.emplace_back(std::atoi(item.substr(0, colon).c_str()), item.substr(colon + 1));
        }
    }
    return n;
}

// Big-endian: 0x1234 is written as 0x12, then 0x34.
void put16(std::string& out, unsigned v)
{
    out += char(v >> 8);
    out += char(v & 0xff);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xffff);
}

// One node record, then its children, then (written by the caller's loop)
// its next sibling.
void write_node(std::string& out, const Node& n, bool has_sibling)
{
    // Record layout: child flag, sibling flag, a zero byte, the 64-byte label, 32-bit
    // sub-identifier, 16-bit type, 16-bit description length and the description, then an
    // enumeration flag followed by the enumeration items.
    out += char(n.children.empty() ? 0 : 1);
    out += char(has_sibling ? 1 : 0);
    out += char(0);
    std::string label = n.label;
    label.resize(64, '\0');
    out += label;
    put32(out, n.subid);
    put16(out, static_cast<unsigned>(n.type));
    put16(out, static_cast<unsigned>(n.description.size()));
    out += n.description;
    out += char(n.enums.empty() ? 0 : 1);
    for (size_t i = 0; i < n.enums.size(); ++i) {
        // Each item starts with a flag that is 1 when another item follows, so a reader knows
        // where the list ends.
        out += char(i + 1 < n.enums.size() ? 1 : 0);
        put16(out, static_cast<unsigned>(n.enums[i].first) & 0xffff);
        put16(out, static_cast<unsigned>(n.enums[i].second.size()));
        out += n.enums[i].second;
    }
    // Children are written depth-first straight after their parent; every child but the last is
    // marked as having a sibling.
    for (size_t i = 0; i < n.children.size(); ++i)
        write_node(out, n.children[i], i + 1 < n.children.size());
}

}  // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, a source error with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mibc source output\n");
        return 2;
    }
    file_name = argv[1];
    std::ifstream in(argv[1]);
    if (!in)
        fail("cannot open");
    std::vector<Node> roots;
    // Holds pointers into roots and into children vectors; they stay valid because a parent's
    // children vector only grows after resize has dropped the pointer to its previous child.
    std::vector<Node*> stack;   // open node per indentation level
    std::string line;
    while (std::getline(in, line)) {
        ++line_number;
        size_t indent = line.find_first_not_of(' ');
        // Lines that are empty, all blanks, or whose first non-blank is '#' are skipped.
        if (indent == std::string::npos || line[indent] == '#')
            continue;
        if (indent % 2 != 0)
            fail("indentation must be a multiple of two blanks");
        // Two blanks per level: an indent of 4 gives level 2.
        size_t level = indent / 2;
        // A line may be at most one level below the deepest open node, and only the first node may
        // sit at level 0; roots therefore holds one node, so the pointer to it stays valid.
        if (level > stack.size() || (level == 0 && !roots.empty()))
            fail(level == 0 ? "more than one root" : "indented too deep");
        Node n = parse_line(line.substr(indent));
        // Closes every open node at this level or deeper, so the stack ends with the new node's
        // parent.
        stack.resize(level);
        if (level == 0) {
            roots.push_back(n);
            stack.push_back(&roots.back());
        } else {
            stack.back()->children.push_back(n);
            stack.push_back(&stack.back()->children.back());
        }
    }
    if (roots.empty())
        fail("no nodes");
    std::string out;
    write_node(out, roots[0], false);
    // The output is first written under name.tmp and then renamed, so an existing output file is
    // replaced only once the new one is complete.
    std::string tmp = std::string(argv[2]) + ".tmp";
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    o.close();
    // !o also catches a failed write or close.
    if (!o || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "mibc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
