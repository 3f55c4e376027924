// The index of a node list's printer rows by number: after every step of
// each case (appends, pops, removals by number and by record, duplicate
// numbers and rows, renumbering, reordering, a list emptied by hand), every
// lookup answers what a walk of the list answers, and the index was kept in
// step by the list's operations, not made again (a hit that names another
// row would make it again, and so hide a fault of the upkeep).
#include <algorithm>
#include <string>
#include <vector>

#include "model/node_index.h"
#include "model/nodes.h"
#include "model/printer_records.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

namespace {

// Steps after which the index is made again (once) at the next lookup.
enum Op {
    APPEND,         // a new printer row with number a
    APPEND_ROW,     // row a (by creation order) once more
    APPEND_OTHER,   // a row of another kind whose record has number a
    POP,
    REMOVE_NUMBER,  // remove_printer_by_id(a)
    REMOVE_RECORD,  // remove_node_by_data(record of row a)
    RENUMBER,       // row a gets number b; the list is told: made again
    REVERSE,        // the rows in reverse order; the list is told: made again
    EMPTY_BY_HAND,  // the slots cleared without the list's operations: made again
};

bool remakes(Op op)
{
    return op == RENUMBER || op == REVERSE || op == EMPTY_BY_HAND;
}

struct Step {
    Op op;
    int a = 0;
    int b = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    bool lookupsAtEndOnly = false;  // the index is made from a filled list
};

constexpr uint32_t kHighestNumber = 12;

class NodeIndexTest : public ::testing::Test {
protected:
    NodeList* list = nullptr;
    std::vector<NodePtr*> rows;  // every row made, in creation order
    std::vector<NodePtr*> others;

    void SetUp() override
    {
        NLSFillTable();
        list = create_node_list(0);
    }

    void TearDown() override { clear(); }

    // Frees the list and every row made.
    void clear()
    {
        free_node_list(list);
        list = nullptr;
        for (NodePtr* row : rows)
            free_node_ptr(row, 0);
        for (NodePtr* row : others) {
            free_printer_node(static_cast<PrinterNode*>(row->data));
            row->data = nullptr;
            free_node_ptr(row, 0);
        }
        rows.clear();
        others.clear();
    }

    PrinterNode* recordOf(int row) { return static_cast<PrinterNode*>(rows[size_t(row)]->data); }

    // The first row of the list with the number, by a walk; and how many.
    NodePtr* walkNumber(uint32_t number, int* count)
    {
        NodePtr* first = nullptr;
        *count = 0;
        for (int i = 0; i <= list->last; ++i) {
            PrinterNode* p = printer_of(list->items[i]);
            if (p && p->number == number) {
                ++*count;
                if (!first)
                    first = list->items[i];
            }
        }
        return first;
    }

    NodePtr* walkRecord(const PrinterNode* record)
    {
        for (int i = 0; i <= list->last; ++i)
            if (printer_of(list->items[i]) == record)
                return list->items[i];
        return nullptr;
    }

    void apply(const Step& s)
    {
        switch (s.op) {
        case APPEND: {
            PrinterNode* p = alloc_printer_node();
            p->number = uint32_t(s.a);
            rows.push_back(create_node_ptr(PRINTER, p, "P"));
            append_node_list(list, rows.back());
            break;
        }
        case APPEND_ROW:
            append_node_list(list, rows[size_t(s.a)]);
            break;
        case APPEND_OTHER: {
            // A record that would answer to the number, under another kind.
            PrinterNode* p = alloc_printer_node();
            p->number = uint32_t(s.a);
            others.push_back(create_node_ptr(EMPTY_NODE, p, "other"));
            append_node_list(list, others.back());
            break;
        }
        case POP:
            pop_node_list(list);
            break;
        case REMOVE_NUMBER: {
            int count;
            NodePtr* expected = walkNumber(uint32_t(s.a), &count);
            EXPECT_EQ(remove_printer_by_id(list, uint32_t(s.a)), expected) << "removing " << s.a;
            break;
        }
        case REMOVE_RECORD:
            remove_node_by_data(list, recordOf(s.a));
            break;
        case RENUMBER:
            recordOf(s.a)->number = uint32_t(s.b);
            reindex_node_list(list);
            break;
        case REVERSE:
            std::reverse(list->items, list->items + list->last + 1);
            reindex_node_list(list);
            break;
        case EMPTY_BY_HAND:
            while (list->last >= 0)
                list->items[list->last--] = nullptr;
            break;
        }
    }

    // Every number and every record looked up in the list as a walk finds them.
    void checkLookups(const std::string& where)
    {
        for (uint32_t number = 0; number <= kHighestNumber; ++number) {
            int count;
            NodePtr* expected = walkNumber(number, &count);
            int occurrences = -1;
            int position = find_number_position(list, number, &occurrences);
            EXPECT_EQ(find_printer_row(number, list), expected) << where << ", number " << number;
            EXPECT_EQ(position < 0 ? nullptr : list->items[position], expected)
                << where << ", number " << number;
            EXPECT_EQ(occurrences, count) << where << ", number " << number;
            EXPECT_EQ(find_printer_by_number(number, list), printer_of(expected))
                << where << ", number " << number;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(find_row_of(list, recordOf(int(r))), walkRecord(recordOf(int(r))))
                << where << ", row " << r;
    }
};

TEST_F(NodeIndexTest, LookupsAfterEachChangeAnswerAsAWalk)
{
    const Case cases[] = {
        {"appends and pops", {{APPEND, 3}, {APPEND, 1}, {APPEND, 7}, {POP}, {APPEND, 9}, {POP}, {POP}, {POP}, {POP}}},
        {"removal by number from the front, middle and end",
         {{APPEND, 1}, {APPEND, 2}, {APPEND, 3}, {APPEND, 4}, {APPEND, 5},
          {REMOVE_NUMBER, 3}, {REMOVE_NUMBER, 1}, {REMOVE_NUMBER, 5}, {REMOVE_NUMBER, 8},
          {APPEND, 3}, {REMOVE_NUMBER, 2}, {REMOVE_NUMBER, 4}, {REMOVE_NUMBER, 3}}},
        {"removal by record", {{APPEND, 6}, {APPEND, 2}, {APPEND, 8}, {REMOVE_RECORD, 1}, {REMOVE_RECORD, 1},
                               {REMOVE_RECORD, 0}, {APPEND, 2}}},
        {"two records of one number: the first answers until it goes",
         {{APPEND, 4}, {APPEND, 5}, {APPEND, 4}, {APPEND, 4}, {REMOVE_NUMBER, 4}, {REMOVE_RECORD, 3},
          {APPEND, 4}, {POP}, {REMOVE_NUMBER, 4}, {REMOVE_NUMBER, 4}}},
        {"one row listed twice", {{APPEND, 2}, {APPEND, 3}, {APPEND_ROW, 0}, {REMOVE_RECORD, 0},
                                  {APPEND_ROW, 1}, {POP}, {POP}, {POP}}},
        {"rows of other kinds are passed over",
         {{APPEND_OTHER, 1}, {APPEND, 1}, {APPEND_OTHER, 2}, {APPEND, 2}, {REMOVE_NUMBER, 1}, {POP}, {POP}}},
        {"renumbered printers", {{APPEND, 1}, {APPEND, 2}, {APPEND, 3}, {RENUMBER, 1, 10}, {RENUMBER, 2, 1},
                                 {REMOVE_NUMBER, 10}, {APPEND, 2}}},
        {"reordered in place", {{APPEND, 1}, {APPEND, 2}, {APPEND, 1}, {APPEND, 3}, {REVERSE},
                                {REMOVE_NUMBER, 1}, {REVERSE}, {APPEND, 4}}},
        {"emptied by hand, then filled again",
         {{APPEND, 1}, {APPEND, 2}, {EMPTY_BY_HAND}, {APPEND, 2}, {APPEND, 5}, {REMOVE_NUMBER, 2}}},
        {"growth beyond the first slots",
         {{APPEND, 1}, {APPEND, 2}, {APPEND, 3}, {APPEND, 4}, {APPEND, 5}, {APPEND, 6}, {APPEND, 7},
          {APPEND, 8}, {APPEND, 9}, {APPEND, 10}, {APPEND, 11}, {APPEND, 12}, {REMOVE_NUMBER, 6}}},
        {"index made from a filled list", {{APPEND, 5}, {APPEND, 1}, {APPEND, 5}, {REMOVE_NUMBER, 1}}, true},
    };
    for (const Case& c : cases) {
        clear();
        list = create_node_list(0);
        bool made = false;     // the list has an index
        bool remade = false;   // a step since the last lookups asks for it anew
        for (size_t i = 0; i < c.steps.size(); ++i) {
            remade = remade || remakes(c.steps[i].op);
            unsigned long before = node_index_builds();
            apply(c.steps[i]);
            if (c.lookupsAtEndOnly && i + 1 != c.steps.size())
                continue;
            std::string where = std::string(c.name) + ", after step " + std::to_string(i + 1);
            checkLookups(where);
            EXPECT_EQ(node_index_builds() - before, !made || remade ? 1u : 0u) << where;
            made = true;
            remade = false;
        }
    }
}

TEST_F(NodeIndexTest, NullsAndEmptyLists)
{
    EXPECT_EQ(find_number_position(nullptr, 1), -1);
    EXPECT_EQ(find_printer_row(1, nullptr), nullptr);
    EXPECT_EQ(find_row_of(list, nullptr), nullptr);
    EXPECT_EQ(remove_printer_by_id(nullptr, 1), nullptr);
    EXPECT_EQ(remove_printer_by_id(list, 1), nullptr);
    reindex_node_list(nullptr);
    int occurrences = 9;
    EXPECT_EQ(find_number_position(list, 0, &occurrences), -1);
    EXPECT_EQ(occurrences, 0);
}

}  // namespace
