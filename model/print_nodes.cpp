// Node dump: the records of definition trees printed on standard output for
// debugging, with a line naming each dump in the trace (bit 0x04).
#include <cstdio>

#include "model/read_nodes.h"
#include "model/trace.h"

namespace {

const char* text(const char* s)
{
    // Every %s in this file goes through this substitution or a null check first, so printf never
    // receives a null text.
    return s ? s : "(null)";
}

void traceName(const char* line)
{
    // Each print function calls this before its own null check, so the trace records the call even
    // when the record is null.
    if (DebugLevel & 0x04)
        model_trace("%s", line);
}

}  // namespace

void print_node_ptr(const NodePtr* node, int brief)
{
    traceName("print_nodes: print_node_ptr()\n");
    if (!node)
        return;
    // DebugLevel is read once here. The kind line goes to the trace only with bit 0x04, while the
    // record's dump goes to standard output regardless.
    bool trace = (DebugLevel & 0x04) != 0;
    switch (node->kind) {
    case MENU:
        if (trace)
            model_trace("MENU\t\t%s\n", text(node->name));
        print_menu_node(static_cast<const MenuNode*>(node->data), brief);
        break;
    case SCLIST:
        if (trace)
            model_trace("SCLIST\t%s\n", text(node->name));
        print_list_node(static_cast<const ListNode*>(node->data));
        break;
    case STRING:
        if (trace)
            model_trace("STRING\t%s\n", text(node->name));
        print_string_node(static_cast<const StringNode*>(node->data));
        break;
    case NUMBER:
        if (trace)
            model_trace("NUMBER\t%s\n", text(node->name));
        print_number_node(static_cast<const NumberNode*>(node->data));
        break;
    case PDD:
        if (trace)
            model_trace("PDDNODE\t%s\n", text(node->name));
        print_pdd_node(static_cast<const PddNode*>(node->data));
        break;
    // DDD is the only kind handled here that gets no trace line. Kinds not listed print nothing at
    // all.
    case DDD:
        print_ddd_node(static_cast<const DddNode*>(node->data));
        break;
    default:
        break;
    }
}

void print_menu_node(const MenuNode* menu, int brief)
{
    traceName("print_nodes: print_menu_node()\n");
    if (!menu)
        return;
    if (DebugLevel & 0x04)
        model_trace("print_menu_node: numOfItems= %d\n", menu->no_of_items);
    printf("Printing -------  MENU NODE ---------------\n");
    printf("label\t\t\t:%s \n", text(menu->label));
    printf("tag\t\t\t:%s \n", text(menu->tag));
    printf("prompt\t\t\t:%s \n", text(menu->prompt));
    printf("help\t\t\t:%s \n", text(menu->help));
    printf("no_of_items\t\t:%d \n", menu->no_of_items);
    printf("Next Ptr\t\t:%s \n", text(menu->next));
    traceName("Done with printing label prompt help and no_of_items\n");
    // A negative or zero no_of_items prints no items. When brief is 0, each item goes back through
    // print_node_ptr, so nested menus are dumped in full at every depth.
    for (int i = 0; i < menu->no_of_items; ++i) {
        const NodePtr& item = menu->items[i];
        if (!brief) {
            print_node_ptr(&item, brief);
            continue;
        }
        // The brief form shows the kind's number, then a kind word and the item's name. PDD and
        // DDD items show as "Unknown" here.
        printf("value is = %d\n", item.kind);
        switch (item.kind) {
        case MENU: printf("\tMENU"); break;
        case SCLIST: printf("\tSCLIST"); break;
        case STRING: printf("\tSTRING"); break;
        case NUMBER: printf("\tNUMBER"); break;
        default: printf("\tUnknown"); break;
        }
        printf("\t%s\n", text(item.name));
    }
}

void print_list_node(const ListNode* list)
{
    traceName("print_nodes: print_list_node()\n");
    if (!list)
        return;
    printf("Printing -------  SCLIST NODE ---------------\n");
    printf("label\t\t\t:%s \n", text(list->label));
    printf("tag\t\t\t:%s \n", text(list->tag));
    printf("description\t\t:%s \n", text(list->description));
    printf("help\t\t\t:%s \n", text(list->help));
    printf("defaultItem\t\t:%d \n", list->defaultItem);
    printf("no_of_items\t\t:%d \n", list->no_of_items);
    // Each list item is printed through print_list_struct, whose lines are indented by one tab
    // under the node's own lines.
    for (int i = 0; i < list->no_of_items; ++i)
        print_list_struct(&list->items[i]);
}

void print_list_struct(const ListItem* item)
{
    traceName("print_nodes: print_list_struct()\n");
    if (!item)
        return;
    printf("\tPrinting -------  SCLIST STRUCTURE ---------------\n");
    printf("\tlabel\t\t\t:%s \n", text(item->label));
    printf("\tvalue\t\t\t:%s \n", text(item->value));
    printf("\tprinter_code\t\t:%s \n", text(item->printer_code));
    printf("\tdescription\t\t:%s \n", text(item->description));
    printf("\tnext_ptr\t\t:%s \n", text(item->next_ptr));
}

void print_string_node(const StringNode* node)
{
    traceName("print_nodes: print_string_node()\n");
    if (!node)
        return;
    printf("Printing -------  STRING NODE ---------------\n");
    printf("title\t\t\t:%s \n", text(node->title));
    printf("tag\t\t\t:%s \n", text(node->tag));
    printf("description\t\t:%s \n", text(node->description));
    printf("help\t\t\t:%s \n", text(node->help));
    printf("prompt\t\t\t:%s \n", text(node->description));
    printf("valid Type\t\t:%d \n", node->valid_type);
    printf("default string\t\t:%s \n", text(node->default_string));
    printf("excludeCharSet\t\t:%s \n", text(node->excludeCharSet));
    printf("includeCharSet\t\t:%s \n", text(node->includeCharSet));
    printf("Maximum Length\t\t:%d \n", node->max_length);
    printf("validation Function\t:%s \n", text(node->validation));
    printf("p_code \t\t\t:%s \n", text(node->p_code));
    // next is printed directly because the check has already ruled out null, and nothing is
    // printed when it is absent.
    if (node->next)
        printf("Next Node Ptr\t\t:%s \n", node->next);
}

void print_number_node(const NumberNode* node)
{
    traceName("print_nodes: print_number_node()\n");
    if (!node)
        return;
    printf("Printing -------  NUMBER NODE ---------------\n");
    printf("title\t\t\t:%s \n", text(node->title));
    printf("tag\t\t\t:%s \n", text(node->tag));
    printf("description\t\t:%s \n", text(node->description));
    printf("help\t\t\t:%s \n", text(node->help));
    printf("Default Number\t\t:%d \n", node->default_value);
    printf("decimal Place\t\t:%d \n", node->decimal_places);
    printf("Mim Range\t\t:%d \n", node->minimum);
    printf("Max Range\t\t:%d \n", node->maximum);
    printf("Number Type\t\t:%d \n", node->number_type);
    printf("Validation Function\t:%s \n", text(node->validation));
    printf("Printer Code\t\t:%s \n", text(node->printer_code));
    // As in print_string_node, the next line appears only when next is present.
    if (node->next)
        printf("Next Ptr\t\t:%s \n", node->next);
}

void print_pdd_node(const PddNode* node)
{
    traceName("print_nodes: print_pdd_node()\n");
    if (!node)
        return;
    printf("Printing -------  PDD NODE ---------------\n");
    printf("tag\t\t\t:%s \n", text(node->tag));
    printf("Initializaiton Sequence :%s \n", text(node->init_sequence));
    printf("Initializaiton Mode \t:%s \n", text(node->init_mode));
    printf("End String              :%s \n", text(node->end_string));
    printf("string1                 :%s \n", text(node->string1));
    printf("string2                 :%s \n", text(node->string2));
    printf("string3                 :%s \n", text(node->string3));
    // Each special character is printed both as a character and as an int, so a non-printing
    // character still shows its code.
    printf("special char1   :%c     special char1 (int) %d\n", node->special1, node->special1);
    printf("special char2   :%c     special char2 (int) %d\n", node->special2, node->special2);
    printf("special char3   :%c     special char3 (int) %d\n", node->special3, node->special3);
}

void print_ddd_node(const DddNode* node)
{
    traceName("print_nodes: print_ddd_node()\n");
    if (!node)
        return;
    printf("Printing -------  DDD NODE ---------------\n");
    printf("tag\t\t\t:%s \n", text(node->tag));
    // Only the tag and the transport are dumped for a DDD record.
    printf("Transport \t\t:%s \n", text(node->transport));
}

void print_node_ptrs(NodePtr* const* nodes, int n, int brief)
{
    // A null array prints nothing. Null entries in it produce only the trace lines, because
    // print_node_ptr returns after its first trace call.
    for (int i = 0; nodes && i < n; ++i) {
        if (DebugLevel & 0x04)
            model_trace("______ NODE PTR #%d\n", i);
        print_node_ptr(nodes[i], brief);
    }
}

void print_menu_nodes(NodePtr* const* nodes, int brief)
{
    // The array must end with a null entry, since there is no count. Non-MENU nodes are skipped
    // silently.
    for (int i = 0; nodes && nodes[i]; ++i)
        if (nodes[i]->kind == MENU)
            print_menu_node(static_cast<const MenuNode*>(nodes[i]->data), brief);
}

void print_block_names(NodePtr* const* nodes, int n)
{
    // A null entry prints "(null)" rather than stopping, so all n positions appear in the output.
    for (int i = 0; nodes && i < n; ++i)
        printf("Parsed Node Block # %d = %s\n", i, nodes[i] ? text(nodes[i]->name) : "(null)");
}

void trace_block_names(NodePtr* const* nodes, int n)
{
    // The same lines go through model_trace instead of standard output, and no DebugLevel bit is
    // checked here.
    for (int i = 0; nodes && i < n; ++i)
        model_trace("Parsed Node Block # %d = %s\n", i, nodes[i] ? text(nodes[i]->name) : "(null)");
}
