// Binary definition databases (.b files): the loader that turns a database
// into a node tree, and the node dump printed for debugging.
#pragma once

#include <cstdio>

#include "model/nodes.h"

constexpr int DDB_MAX_NODES = 200;    // nodes of one database
constexpr int DDB_MAX_STRINGS = 100;  // strings of one block (items of a menu)

// Block type words of the file.
enum DdbBlockType : int {
    DDB_STRING = 1,
    DDB_SCLIST = 2,
    DDB_NUMBER = 3,
    DDB_MENU = 4,
    DDB_LIST_ITEM = 5,
    DDB_DDD = 6,
    DDB_PDD = 7,
};

// The database as a MENU node "The Top Menu" holding every node of the file
// in file order, or null. Free it shallowly: free_menu_node(top->data, 0),
// then the name and the node.
NodePtr* read_node_file(const char* path);
// Frees a tree returned by read_node_file, the file's menus included
// (free_menu_node(top, 0) leaves those allocated).
void free_node_file(NodePtr* top);
void free_node_file_menu(MenuNode* top);
// Building blocks of the loader, for the loader and its tests.
int read_int(FILE* file, int* value);
char* cut_block_string(char* text);
void clear_string_array(char** strings, int n, int size);

// Node dump on standard output.
void print_node_ptr(const NodePtr* node, int brief);
void print_menu_node(const MenuNode* menu, int brief);
void print_list_node(const ListNode* list);
void print_list_struct(const ListItem* item);
void print_string_node(const StringNode* node);
void print_number_node(const NumberNode* node);
void print_pdd_node(const PddNode* node);
void print_ddd_node(const DddNode* node);
void print_node_ptrs(NodePtr* const* nodes, int n, int brief);
void print_menu_nodes(NodePtr* const* nodes, int brief);
// "Parsed Node Block # %d = %s" for each node: on standard output, or in
// the trace.
void print_block_names(NodePtr* const* nodes, int n);
void trace_block_names(NodePtr* const* nodes, int n);
