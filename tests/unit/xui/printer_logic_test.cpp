// Unit tests of the printer list's logic that needs no display: the status
// line's texts, the question texts, the popup items a printer allows, the
// selection dialogs' character check, and the key and match of Find
// Printer.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "model/nodes.h"
#include "runtime/nls.h"
#include "xui/printer/find_printer.h"
#include "xui/printer/printer_actions.h"
#include "xui/printer/row_popup.h"
#include "xui/printer/row_text.h"
#include "xui/printer/selection_variants.h"
#include "xui/printer/status_line.h"
#include "tests/unit/character_set.h"

namespace {

class PrinterLogic : public ::testing::Test {
protected:
    void SetUp() override { NLSFillTable(); }
};

// A printer record with an address, a name, a model class and feature bits.
struct TestPrinter {
    PrinterInfo info{};
    PrinterNode node{};
    NodePtr row{};
    TestPrinter(const char* name, std::array<int, 4> ip, char port, int model, int bits)
    {
        info.address.kind = QV_ADDR_PORT_CHAR;
        for (int i = 0; i < 4; ++i)
            info.address.ip[i] = uint8_t(ip[size_t(i)]);
        info.address.port_char = port;
        info.name = const_cast<char*>(name);
        info.model_class = uint16_t(model);
        info.features = uint16_t(bits);
        node.info = &info;
        row = NodePtr{const_cast<char*>(name), PRINTER, &node};
    }
};

TEST_F(PrinterLogic, EnumerationTexts)
{
    struct Case {
        int count, total;
        const char* percent;
        const char* range;
        const char* of;
    } cases[] = {
        {0, 3, " 33", "  1", "of   3("},
        {2, 3, "100", "  3", "of   3("},
        {3, 3, "100", "  3", "of   3("},  // the last row counted from 1: never above 100
        {0, 0, "100", "  0", "of   0("},
        {0, 500, "  0", "  1 to  51", "of 500("},
        {51, 500, " 10", " 52 to 102", "of 500("},
        {480, 500, " 96", "481 to 500", "of 500("},
        {1530, 3001, " 51", "1531 to 1581", "of 3001("},
    };
    for (const Case& c : cases) {
        EnumerationTexts t = enumeration_texts(c.count, c.total);
        EXPECT_EQ(t.percent, c.percent) << c.count << " of " << c.total;
        EXPECT_EQ(t.range, c.range) << c.count << " of " << c.total;
        EXPECT_EQ(t.of_total, c.of) << c.count << " of " << c.total;
        EXPECT_EQ(t.word, "Enumerating");
        EXPECT_EQ(t.done, "% done)...");
    }
}

TEST_F(PrinterLogic, ReceivingAndTotalTexts)
{
    ReceivingTexts small = receiving_texts(7, 12);
    EXPECT_EQ(small.word, "Receiving status of");
    EXPECT_EQ(small.count, "  7");
    EXPECT_EQ(small.of_total, "of  12 printers...");
    EXPECT_EQ(receiving_texts(7, 1200).count, "   7");
    EXPECT_EQ(total_text(3), "Total printers:    3");
    EXPECT_EQ(total_text(0), "Total printers:    0");
}

TEST_F(PrinterLogic, QuestionTexts)
{
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {13, "Remove printer?\n\n lab\n\nPort 2 ?\n"},
        {32, "Reset print server?\n\nlab\n"},
        {34, "Reset printer?\n\n lab\n\nPort 2\n"},
        {36, "Lock the Operator panel on\n\n lab\n\nPort 2 ?\n"},
        {38, "Unlock the Operator panel on\n\n lab\n\nPort 2 ?\n"},
    };
    for (const Case& c : cases) {
        char* text = printer_question_text(c.id, OutsideText("lab"), '2');
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text);
        NLSFree(text);
    }
    EXPECT_EQ(printer_question_text(23, OutsideText("lab"), '2'), nullptr);
}

TEST_F(PrinterLogic, PopupItemsFollowTheFeatureBits)
{
    // A print server without a printer model: port mode 3 with status,
    // panel and lock bits; no reset bits, no status node. Its model class
    // is no type of printers.def, so it has no operator panel.
    TestPrinter server("ps", {10, 0, 0, 1}, '1', 1005, 0x40 | 0x80 | 0x20 | 0x800 | 0x100);
    TestPrinter bare("bare", {10, 0, 0, 2}, '1', 1005, 0x04 | 0x08);
    struct Case {
        int id;
        bool server, bare;
    } cases[] = {
        {27, true, false}, {29, false, false}, {34, false, true}, {32, false, true},
        {36, true, false}, {38, true, false}, {22, false, false}, {25, false, false},
        {23, true, true},  {13, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popup_item_usable(c.id, &server.node), c.server) << c.id;
        EXPECT_EQ(popup_item_usable(c.id, &bare.node), c.bare) << c.id;
    }
    EXPECT_FALSE(popup_item_usable(23, nullptr));
}

TEST_F(PrinterLogic, EntryCharacters)
{
    for (char c : std::string("az09AZ:-_/,."))
        EXPECT_TRUE(entry_char_allowed(c)) << c;
    for (char c : std::string(" ;'\"*\t$"))
        EXPECT_FALSE(entry_char_allowed(c)) << int(c);
}

TEST_F(PrinterLogic, SelectionVariants)
{
    const SelectionVariant* community = selection_variant(18);
    ASSERT_NE(community, nullptr);
    EXPECT_EQ(community->row, SelectionRowText::HostOnly);
    EXPECT_EQ(community->choice, SelectionChoice::SeveralIfPrivileged);
    EXPECT_EQ(selection_variant(12)->choice, SelectionChoice::NoChoice);
    EXPECT_STREQ(selection_variant(59)->help, "Save_Printer_View_Help");
    EXPECT_EQ(selection_variant(13), nullptr);

    // Two ports of one print server: one row in Reset Print Server, two in
    // Remove Printer.
    TestPrinter one("lab", {10, 0, 0, 9}, '1', 8, 0x08);
    TestPrinter two("lab", {10, 0, 0, 9}, '2', 8, 0x08);
    NodePtr* rows[] = {&one.row, &two.row};
    NodeList list{1, 2, rows};
    EXPECT_EQ(selection_rows(*selection_variant(33), &list).size(), 1u);
    auto removal = selection_rows(*selection_variant(14), &list);
    ASSERT_EQ(removal.size(), 2u);
    EXPECT_EQ(removal[0].text, " 1    lab");
    EXPECT_EQ(removal[1].text, " 2    lab");
}

// Where a selection row's name stands: a paragraph of its own when drawn.
TEST_F(PrinterLogic, SelectionRowName)
{
    TestPrinter hebrew("\xd7\x90\xd7\x91 2", {10, 0, 0, 9}, '1', 8, 0x08);
    TestPrinter empty("", {10, 0, 0, 8}, '3', 8, 0x08);
    struct Case {
        int id;
        TestPrinter* printer;
        std::string text;
        size_t at, size;
    } cases[] = {
        {14, &hebrew, " 1    \xd7\x90\xd7\x91 2", 6, 6},
        {33, &hebrew, "\xd7\x90\xd7\x91 2", 0, 6},
        {14, &empty, " 3    ", 6, 0},
    };
    for (const Case& c : cases) {
        size_t at = 99, size = 99;
        EXPECT_EQ(selection_row_text(*selection_variant(c.id), &c.printer->node, &at, &size),
                  c.text)
            << c.id;
        EXPECT_EQ(at, c.at) << c.id << " " << c.text;
        EXPECT_EQ(size, c.size) << c.id << " " << c.text;
    }
}

TEST_F(PrinterLogic, HelpTopicOfEachSelectionDialog)
{
    const std::pair<int, const char*> cases[] = {
        {12, "Add_Printer_Help"},           {14, "Remove_Printer_Help"},
        {16, "Change_Printer_Name_Help"},   {18, "Change_Adapter_Comm_Help"},
        {24, "Refresh_Printer_Help"},       {26, "View_Extended_Status_Help"},
        {28, "Printer_Graphic_Help"},       {30, "Printer_Oppanel_Help"},
        {31, "View_Printer_Help"},          {33, "Reset_Adapter_Help"},
        {35, "Reset_Printer_Help"},         {37, "Lock_Panel_Help"},
        {39, "Unlock_Panel_Help"},          {54, "View_Printer_Browser_Help"},
        {59, "Save_Printer_View_Help"},
    };
    for (const auto& [id, topic] : cases) {
        const SelectionVariant* v = selection_variant(id);
        ASSERT_NE(v, nullptr) << id;
        EXPECT_STREQ(v->help, topic) << id;
    }
}

// Only a print server of type 7 or later runs a web server.
TEST_F(PrinterLogic, WebServerRefusal)
{
    EXPECT_EQ(web_server_refusal(nullptr), msg::QVNoPrinterInfo);
    const std::pair<int, int> cases[] = {
        {0, msg::QVNoBrowserRunning}, {5, msg::QVNoBrowserRunning}, {6, msg::QVNoBrowserRunning},
        {7, 0},                       {8, 0},                       {12, 0},
    };
    for (const auto& [type, refusal] : cases) {
        TestPrinter p("web", {10, 0, 0, 7}, '1', 8, 0);
        p.info.server_type = uint16_t(type);
        EXPECT_EQ(web_server_refusal(&p.node), refusal) << type;
    }
    TestPrinter gone("gone", {10, 0, 0, 8}, '1', 8, 0);
    gone.node.info = nullptr;
    EXPECT_EQ(web_server_refusal(&gone.node), msg::QVNoPrinterInfo);
}

TEST_F(PrinterLogic, IpSearchKey)
{
    struct Case {
        std::array<std::string, 4> parts;
        IpKeyFault result;
        const char* key;
    } cases[] = {
        {{"10", "1", "2", "3"}, IpKeyFault::Valid, "10.1.2.3"},
        {{"10", "1", "2", "256"}, IpKeyFault::AboveByte, "10.1.2.256"},
        {{"10", "", "2", "3"}, IpKeyFault::NotDigits, "10..2.3"},
        {{"10", "x", "2", "999"}, IpKeyFault::NotDigits, "10.x.2.999"},
        {{"0", "0", "0", "0"}, IpKeyFault::Valid, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        std::string key;
        EXPECT_EQ(ip_search_key(c.parts, &key), c.result) << c.key;
        EXPECT_EQ(key, c.key);
    }
}

TEST_F(PrinterLogic, FindPrinterMatch)
{
    TestPrinter a("alpha", {10, 2, 0, 1}, '1', 8, 0);
    TestPrinter b("beta", {10, 2, 0, 2}, '2', 8, 0);
    TestPrinter unnamed("", {10, 2, 0, 3}, '1', 8, 0);
    NodePtr* rows[] = {&a.row, &b.row, &unnamed.row};
    NodeList list{2, 3, rows};
    struct Case {
        const char* key;
        char port;
        NodePtr* found;
    } cases[] = {
        {"alpha", '1', &a.row},   {"10.2.0.1", '1', &a.row}, {"beta", '1', nullptr},
        {"beta", '2', &b.row},    {"10.2.0.3", '1', &unnamed.row},
        {"", '1', nullptr},       {"gamma", '1', nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_printer_match(&list, c.key, c.port), c.found) << c.key << c.port;
    EXPECT_EQ(find_printer_match(nullptr, "alpha", '1'), nullptr);
}

// A row's line shows the texts as typed in the locale's encoding, in the
// heading's columns counted in characters; controls and bidirectional
// controls are written out, also line feeds (a row is one line).
TEST_F(PrinterLogic, RowLineAsTyped)
{
    struct Case {
        const char* locale;
        PrinterLineParts parts;
        std::string want;
    } cases[] = {
        {"C", {"alpha", "Laser alpha", "Ready", '1'},
         "alpha                      1   Laser alpha            Ready"},
        {"C", {"B\xfcro-Dr\xfc" "cker", "Hall", "Ready", '2'},
         "B\xfcro-Dr\xfc" "cker               2   Hall                   Ready"},
        {"C.UTF-8", {"B\xc3\xbcro-Dr\xc3\xbc" "cker", "Halle \xc3\x9c", "Bereit", '1'},
         "B\xc3\xbcro-Dr\xc3\xbc" "cker               1   Halle \xc3\x9c" "                Bereit"},
        {"C.UTF-8", {"B\xfcro", "Hall", "Ready", '1'},
         "B\\xfcro                    1   Hall                   Ready"},
        {"C.UTF-8", {"a\x1b[2J\nb", "x\xe2\x80\xaey", "Paper\tout", '1'},
         "a^[[2J^Jb                  1   x<U+202E>y             Paper^Iout"},
        {"C.UTF-8", {"\xc3\xbc" "123456789012345678901234", "m", "s", '1'},
         "\xc3\xbc" "12345678901234567890      1   m                      s"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(screen_row_line(c.parts), c.want) << c.locale << " " << c.parts.label;
    }
}

// The columns of a row for drawing each at its column by the width it
// takes: the label's 21 from 0, the port at 27 (with the blanks after it),
// the model's 22 from 31, the status from 53 (after a blank). Laid out by
// the locale's cells they give the traced line, with the mark of a cut
// (">", written out) where a text had to be cut, also where a written-out
// port moves the rest right.
TEST_F(PrinterLogic, RowLineColumns)
{
    struct Case {
        const char* locale;
        PrinterLineParts parts;
        std::string cells;  // by the locale's cells; "_" before the text added
    } cases[] = {
        {"C.UTF-8", {"alpha", "Laser", "Ready", '1'},
         "alpha                      1   Laser                  Ready"},
        {"C.UTF-8", {"a5-\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba", "m", "s  t", '2'},
         "a5-\xe6\x89\x93\xe5\x8d\xb0\xe6\x9c\xba" + std::string(18, ' ') +
             "2   m                      s  t"},
        {"C", {"B\xfcro", "m", "", '\x9b'},
         "B\xfcro" + std::string(23, ' ') + "_\\x9b   m" + std::string(22, ' ')},
        {"C", {"b", "m", "s", '\x1b'}, "b                          _^[   m                      s"},
        {"C", {"b", "m", "s", '^'}, "b                          ^   m                      s"},
        {"C", {"12345678901234567890123", "m", "s", '1'},
         "12345678901234567890_>      1   m                      s"},
        {"C", {"123456789012345678901", "m", "s", '1'},
         "123456789012345678901      1   m                      s"},
        {"C", {"a\x1b[2J", "12345678901234567890123", "s", '1'},
         "a_^[[2J" + std::string(21, ' ') + "1   123456789012345678901_> s"},
        {"C", {"12345678901234567890\x1b", "m", "s", '1'},
         "12345678901234567890_>      1   m                      s"},
        {"C", {"1234567890123456789\x1b", "m", "s", '1'},
         "1234567890123456789_^[      1   m                      s"},
        // Names and models: their trailing blanks and blank look-alikes
        // written out; a status's blanks stand.
        {"C", {"lp1 ", "m ", "s ", '1'},
         "lp1_\\x20" + std::string(20, ' ') + "1   m_\\x20" + std::string(17, ' ') + " s "},
        {"C", {"lp\xa0" "1", "m", "s", '1'},
         "lp_\\xa01" + std::string(20, ' ') + "1   m                      s"},
        {"C.UTF-8", {"lp\xc2\xa0" "1 ", "m", "s", '1'},
         "lp_<U+00A0>1_<U+0020>" + std::string(8, ' ') + "1   m                      s"},
    };
    for (const Case& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        std::vector<LinePiece> pieces = row_line_pieces(c.parts);
        ASSERT_EQ(pieces.size(), 4u);
        EXPECT_EQ(pieces[0].column, 0);
        EXPECT_EQ(pieces[0].columns, 21);
        EXPECT_EQ(pieces[1].column, 27);
        EXPECT_EQ(pieces[2].column, 31);
        EXPECT_EQ(pieces[2].columns, 22);
        EXPECT_EQ(pieces[3].column, 53);
        std::string cells, text;
        for (const ScreenPiece& p : pieces_in_cells(pieces)) {
            cells += (p.writtenOut ? "_" : "") + p.text;
            text += p.text;
        }
        EXPECT_EQ(cells, c.cells) << c.locale << " " << c.parts.label;
        bool cut = cells.find("_>") != std::string::npos;
        if (!cut)
            EXPECT_EQ(text, screen_row_line(c.parts)) << c.parts.label;
    }
}

}  // namespace
