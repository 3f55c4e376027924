// Compiled MIB file: the object tree that names the SNMP variables the
// discovery program asks for, loaded from a binary dump in pre-order.
//
// Node record (all numbers big-endian, no header, no padding):
//   1 byte   has children: 1 when the first child's record follows this
//            node's data
//   1 byte   has a next sibling: 1 when the sibling's record follows this
//            node's children
//   1 byte   not used (0)
//   64 bytes label, NUL-padded
//   4 bytes  sub-identifier
//   2 bytes  type (MIB node type: 0 other, 1 object identifier, 2 octet
//            string, 3 integer, 4 network address, 5 IP address, 6 counter,
//            7 gauge, 8 time ticks, 9 opaque, 10 null, 11 counter64,
//            12 bit string, 13 NSAP address, 14 unsigned integer)
//   2 bytes  description length n, then n bytes of description
//   1 byte   has enumerations: 1 when an enumeration list follows
//   items    enumeration items: 1 byte another item follows, 2 bytes value,
//            2 bytes label length m, m bytes label
//   then the first child's record (when has children) and the next
//   sibling's record (when has a next sibling).
// The first record is the root of the tree.
#pragma once

#include <cstddef>
#include <cstdint>

struct MibEnum {
    int value;
    char* label;
    MibEnum* next;
};

struct MibNode {
    char* label;
    uint32_t subid;
    int type;
    char* description;   // null when the record has none
    MibEnum* enums;
    MibNode* child;      // first child
    MibNode* sibling;    // next sibling
    MibNode* parent;
};

constexpr size_t kMibLabelSize = 64;
constexpr int kMibMaxType = 14;

// The bound of a compiled MIB file.
constexpr size_t kMibFileLimit = 8u << 20;

// The tree's root, or null when the file cannot be read or is damaged (it
// ends early, or nests deeper than any MIB does). The file is read by the
// rule for system files (runtime/system_files.h): refused, when given, is
// set when the rule refused it (LastPathRefusal() says why).
MibNode* load_compiled_mib(const char* path, bool* refused = nullptr);
// Reads a tree from memory; null when the data is damaged.
MibNode* parse_compiled_mib(const unsigned char* data, size_t size);
void free_mib_tree(MibNode* root);

// Turns a textual object identifier (".iso.org.dod.internet.mgmt.mib-2.
// system.sysDescr.0") into numbers. Each part is a label or a number of the
// tree; once a part has no node, the rest must be numbers. 0, or -1 when a
// part does not resolve or the identifier is longer than max.
int mib_resolve(const MibNode* root, const char* text, unsigned long* oid, size_t* length,
                size_t max);
