// Printer table: key order, growth and refilling of an existing record, and
// the keys printed for debugging.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "discovery/printer_table.h"
#include "runtime/trace_file.h"

namespace {

// Each test empties the shared printer table in TearDown, so the next test starts with no records
// and no leftover capacity checks.
class Table : public ::testing::Test {
protected:
    void TearDown() override { clear_printer_table(); }
    // Renders every record in stored order as its address text, a slash and a character taken from
    // its key's port, so one vector comparison checks the whole sort order at once.
    static std::vector<std::string> order()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < printer_table.count; ++i)
            out.push_back(std::string(printer_table.records[i]->address_text) + "/" +
                          char(printer_table.records[i]->key.port));
        return out;
    }
};

TEST_F(Table, LastOctetWeighsMost)
{
    add_printer("10.0.0.10", 1, "r", "w", 1, nullptr, "m");
    add_printer("10.0.0.2", 1, "r", "w", 1, nullptr, "m");
    add_printer("11.0.0.1", 1, "r", "w", 1, nullptr, "m");
    add_printer("10.0.0.2", 2, "r", "w", 1, nullptr, "m");
    EXPECT_EQ(order(), (std::vector<std::string>{"11.0.0.1/1", "10.0.0.2/1", "10.0.0.2/2",
                                                 "10.0.0.10/1"}));
}

// A host name is not a dotted address: the add returns 0 and the table stays empty.
TEST_F(Table, NotADottedAddress)
{
    EXPECT_EQ(add_printer("printer.example", 1, "r", "w", 1, nullptr, "m"), 0);
    EXPECT_EQ(printer_table.count, 0u);
}

// A second add with an existing key returns 1 again and overwrites that record in place, even
// setting the host back to null, instead of adding a second record.
TEST_F(Table, SameKeyTwiceKeepsTheLastValues)
{
    EXPECT_EQ(add_printer("10.0.0.2", 1, "r1", "w1", 5, "h1", "first"), 1);
    EXPECT_EQ(add_printer("10.0.0.2", 1, "r2", "w2", 13, nullptr, "second"), 1);
    ASSERT_EQ(printer_table.count, 1u);
    const PrinterRecord* r = printer_table.records[0];
    EXPECT_STREQ(r->model, "second");
    EXPECT_STREQ(r->read_community, "r2");
    EXPECT_STREQ(r->write_community, "w2");
    EXPECT_STREQ(r->type_name, "Xerox INA");
    EXPECT_EQ(r->host, nullptr);
}

TEST_F(Table, GrowsPastItsCapacityInOrder)
{
    std::vector<int> last(250);
    for (int i = 0; i < 250; ++i)
        last[static_cast<size_t>(i)] = i + 1;
    // The fixed seed keeps the shuffled insertion order the same on every run.
    std::shuffle(last.begin(), last.end(), std::mt19937(7));
    for (int octet : last) {
        std::string a = "10.0." + std::to_string(octet % 3) + "." + std::to_string(octet);
        ASSERT_EQ(add_printer(a.c_str(), 1, "r", "w", 0, nullptr, "m"), 1);
    }
    ASSERT_EQ(printer_table.count, 250u);
    EXPECT_GE(printer_table.capacity, 250u);
    // Strictly less-than between neighbours also proves no key was stored twice.
    for (size_t i = 1; i < printer_table.count; ++i)
        EXPECT_LT(compare_printer_keys(printer_table.records[i - 1]->key,
                                       printer_table.records[i]->key),
                  0);
    size_t index;
    PrinterKey key = printer_table.records[100]->key;
    EXPECT_TRUE(find_printer(key, &index));
    EXPECT_EQ(index, 100u);
}

// With a lower kind, a still sorts first despite the highest address. With kind 2 and equal
// addresses, number 9 sorts before 10; with kind 3 the same numbers compare equal, so the number
// only counts for some kinds.
TEST(PrinterKeys, KindComesFirst)
{
    PrinterKey a{}, b{};
    a.kind = 1;
    b.kind = 3;
    a.address = 0xffffffff;
    EXPECT_LT(compare_printer_keys(a, b), 0);
    b.kind = 2;
    a.kind = 2;
    a.address = b.address = 5;
    a.number = 9;
    b.number = 10;
    EXPECT_LT(compare_printer_keys(a, b), 0);
    a.kind = b.kind = 3;
    EXPECT_EQ(compare_printer_keys(a, b), 0);
}


}  // namespace
