// Unit tests of the graphical printer window's logic that needs no X
// server: the tab count by supply levels, the print-server window list, the
// callback-name table, the status entry behind a picture piece and the
// model label with the box that shows all of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/nodes.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"
#include "xui/printer/printer_rows.h"
#include "xui/printwin/printwin_actions.h"
#include "xui/printwin/printwin_state.h"
#include "xui/shell/callback_names.h"

namespace {

// A printer record of that model class and number, without children.
struct TestPrinter {
    PrinterInfo info{};
    PrinterNode node{};
    TestPrinter(unsigned model, uint32_t number, const char* model_name = "")
    {
        info.model_class = static_cast<uint16_t>(model);
        info.model_name = const_cast<char*>(model_name);
        node.number = number;
        node.info = &info;
    }
};

void clear_levels(int number)
{
    for (int s = 0; s < SUPPLY_INDEXES; ++s)
        for (int f = 0; f < SUPPLY_FIELDS; ++f)
            SupplyLevels[number][s][f][0] = '\0';
}

void set_total(int number, int supply, const char* text)
{
    std::snprintf(SupplyLevels[number][supply][0], SUPPLY_TEXT, "%s", text);
}

TEST(TabCount, BySupplyLevels)
{
    struct Case {
        unsigned model;
        int supply;          // 0: none reported
        const char* total;
        int tabs;
    } cases[] = {
        {8, 0, "", 3},          {8, 1, "10", 4},           {8, 2, "10", 3},
        {18, 1, "Not Available", 3},                       {20, 1, "-5", 3},
        {9, 0, "", 3},          {9, 4, "1", 4},            {19, 5, "10", 3},
        {21, 3, "7", 4},        {13, 7, "3000000000", 4},  {14, 0, "", 3},
        {15, 7, "2", 4},        {15, 0, "", 3},
        {3, 0, "", 4},          {1005, 0, "", 4},          {0, 1, "10", 4},
    };
    for (const Case& c : cases) {
        TestPrinter p(c.model, 7);
        clear_levels(7);
        if (c.supply)
            set_total(7, c.supply, c.total);
        EXPECT_EQ(tabCountForModel(&p.node), c.tabs) << "model " << c.model << " supply "
                                                     << c.supply << " total " << c.total;
    }
    // A printer number beyond the supply table has no levels.
    TestPrinter far(8, SUPPLY_PRINTERS + 5);
    EXPECT_EQ(tabCountForModel(&far.node), 3);
}

TEST(AdapterViews, AppendFindRemove)
{
    AdapterViewNode* a = append_adapter_view(nullptr, 1);
    AdapterViewNode* b = append_adapter_view(nullptr, 2);
    AdapterViewNode* c = append_adapter_view(nullptr, 3);
    EXPECT_EQ(adapter_view_head(), a);
    EXPECT_EQ(adapter_view_current(), c);
    EXPECT_EQ(find_adapter_view(2), b);
    // A rebuild of window 2 replaces its record rather than adding one.
    EXPECT_EQ(remove_adapter_view(2), 1);
    append_adapter_view(nullptr, 2);
    int count = 0;
    for (AdapterViewNode* n = adapter_view_head(); n; n = n->next)
        count += n->printer_number == 2;
    EXPECT_EQ(count, 1);
    // Removing the head moves the head on; removing twice finds nothing.
    EXPECT_EQ(remove_adapter_view(1), 1);
    EXPECT_EQ(adapter_view_head()->printer_number, 3);
    EXPECT_EQ(remove_adapter_view(1), 0);
    EXPECT_EQ(remove_adapter_view(3), 1);
    EXPECT_EQ(remove_adapter_view(2), 1);
    EXPECT_EQ(adapter_view_head(), nullptr);
    EXPECT_EQ(adapter_view_current(), nullptr);
}

// A printer row's panel button keeps the first print-server window from
// showing its lock indicator (state 1), whatever printer it belongs to.
TEST(AdapterViews, RowPanelButtonMarksTheFirstWindow)
{
    toggle_panel_window_with(nullptr, nullptr, 1);  // no window: nothing to mark
    AdapterViewNode* first = append_adapter_view(nullptr, 5);
    AdapterViewNode* second = append_adapter_view(nullptr, 6);
    toggle_panel_window_with(nullptr, nullptr, 1);
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(second->state, 0);
    remove_adapter_view(5);
    remove_adapter_view(6);
}

// The button-bar page a printer's window is on: none without its full GUI
// record.
TEST(ButtonBar, CurrentPage)
{
    TestPrinter p(3, 9);
    EXPECT_FALSE(isButtonBarPage(&p.node, 0));
    EXPECT_FALSE(isButtonBarPage(nullptr, 0));
    FullGuiNode gui{};
    gui.current_page = 2;
    p.node.children = create_node_list(1);
    append_node_list(p.node.children, create_node_ptr(FULL_GUI, &gui, "Full GUI"));
    for (int page : {0, 1, 2, 3})
        EXPECT_EQ(isButtonBarPage(&p.node, page), page == 2) << page;
    NodePtr* node = pop_node_list(p.node.children);
    node->data = nullptr;  // the record is the test's
    free_node_ptr(node, 0);
    free_node_list(p.node.children);
}

TEST(TabRecords, ByAnyPrinterNumber)
{
    EXPECT_EQ(find_tab_record(4321), nullptr);
    TabRecord* rec = tab_record(4321);
    rec->in_use = TAB_IN_USE;
    EXPECT_EQ(find_tab_record(4321), rec);
    EXPECT_EQ(tab_record(4321)->in_use, TAB_IN_USE);
}

TEST(CallbackNames, FourteenRows)
{
    fill_callback_names();
    struct Row {
        const char* name;
        XtCallbackProc callback;
    } rows[] = {
        {"lock_oppanel()", lockOppanel},     {"unlock_oppanel()", unlockOppanel},
        {"detailed_settings()", detailedSettings}, {"quick_setup()", quickSetup},
        {"resource_manager()", resourceManager},   {"vntprt()", startQueueTool},
        {"display_button_bar_one()", showButtonBarOne},
        {"display_button_bar_four()", showButtonBarFour},
        {"reset_adapter()", resetAdapter},   {"reset_printer()", resetPrinter},
    };
    for (const Row& r : rows)
        EXPECT_EQ(find_callback_by_name(r.name), r.callback) << r.name;
    EXPECT_NE(find_callback_by_name("exit()"), nullptr);
    EXPECT_NE(find_callback_by_name("create_ext_status()"), nullptr);
    EXPECT_EQ(find_callback_by_name("exit"), nullptr);
    EXPECT_EQ(find_callback_by_name("unknown()"), nullptr);
    EXPECT_EQ(find_callback_by_name(nullptr), nullptr);
}

TEST(PieceBubble, EntryByKeyOrCapacity)
{
    StatusEntry tray{const_cast<char*>("EA5L1IIT1C1"), nullptr, const_cast<char*>("Tray 1 empty"),
                     1, 1, 200, 3};
    StatusEntry cover{const_cast<char*>("R46"), nullptr, const_cast<char*>("Cover open"), 1, 1,
                      250, 4};
    NodeList* list = create_node_list(4);
    append_node_list(list, create_node_ptr(26, &tray, "EA5L1IIT1C1"));
    append_node_list(list, create_node_ptr(26, &cover, "R46"));
    struct Case {
        const char* key;
        const StatusEntry* want;
    } cases[] = {
        {"EA5L1IIT1C1", &tray},       {"EA5L1IIT1C1#250", &tray}, {"EA5L1IIT1C1#500", &tray},
        {"EA5L1IIT1C1#2000", &tray},  {"EA5L1IIT1C1#750", nullptr}, {"R46", &cover},
        {"EA5L1IIT1C", nullptr},      {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_entry_for_piece(list, c.key), c.want) << c.key;
    EXPECT_EQ(status_entry_for_piece(nullptr, "R46"), nullptr);
    // The entries live on the stack: only the nodes and the list go.
    for (int i = 0; i <= list->last; ++i) {
        list->items[i]->data = nullptr;
        free_node_ptr(list->items[i], 0);
    }
    free_node_list(list);
}

TEST(ModelLabel, ModelNameAndFourWords)
{
    NLSFillTable();
    struct Case {
        unsigned model;
        const char* name;
        const char* want;
    } cases[] = {
        {8, "Halvern printer model 8", "Halvern printer model 8"},
        {8, "One two three four five six", "One two three four five six"},
        {1005, "One two three four five six", "One two three four"},
        {1005, "Halvern Vexa", "Halvern Vexa"},
        {1001, "a b c d", "a b c d"},
        // One line: a line feed and an escape of the model written out as
        // their bytes, a typed backslash doubled, typed carets as typed.
        {8, "Laser\nmodel\x1b", "Laser\\x0amodel\\x1b"},
        {8, "Laser^Jmodel^[", "Laser^Jmodel^["},
        {8, "Laser\\x0amodel", "Laser\\\\x0amodel"},
        {1005, "a b\tc d e f", "a b\\x09c d e"},
    };
    for (const Case& c : cases) {
        TestPrinter p(c.model, 1, c.name);
        EXPECT_EQ(model_label_text(&p.node), c.want) << c.model << " " << c.name;
    }
}

// A model holding a control character and one typed as its written-out
// form never show alike, in C, ISO 8859-1 and UTF-8.
TEST(ModelLabel, TypedFormsNeverPassForTheBytes)
{
    NLSFillTable();
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    const char* pairs[][2] = {
        {"Laser\nx", "Laser^Jx"},           {"Laser\nx", "Laser\\x0ax"},
        {"Laser\x1b[1m", "Laser^[[1m"},     {"Laser\x1b[1m", "Laser\\x1b[1m"},
        {"Laser\tx", "Laser^Ix"},           {"Laser\xe2\x80\x8bx", "Laser<U+200B>x"},
        {"Laser\xe2\x80\x8bx", "Laser\\xe2\\x80\\x8bx"},
    };
    for (const char* locale : {"C", "C.UTF-8", latin1}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const auto& pair : pairs) {
            TestPrinter real(8, 1, pair[0]), typed(8, 1, pair[1]);
            std::string a = model_label_text(&real.node), b = model_label_text(&typed.node);
            EXPECT_NE(a, b) << locale << ": " << a;
            EXPECT_EQ(a.find('\n'), std::string::npos) << locale << ": " << a;
        }
    }
}

// The model label's box as defined when its text fits; wider to the right
// within the room; else lines of whole words that fit, as tall as they are.
TEST(ModelLabel, BoxFitsItsText)
{
    auto nine = [](const std::string& line) { return int(line.size()) * 9; };  // 9x15bold
    struct Case {
        const char* name;
        const char* text;
        int roomRight;
        LabelBox want;
    } cases[] = {
        {"fits as defined", "Laser beta", 285, {121, 8, 162, 30, "Laser beta"}},
        {"eighteen letters fill the box", "Dot matrix in stor", 285,
         {121, 8, 162, 30, "Dot matrix in stor"}},
        {"wider to the right", "Dot matrix in stores", 400, {121, 8, 180, 30,
                                                            "Dot matrix in stores"}},
        {"two lines beside the logo", "Dot matrix in stores", 285,
         {121, 8, 162, 30, "Dot matrix in\nstores"}},
        {"three lines, taller", "Plotter in the drawing office upstairs", 285,
         {121, 8, 162, 45, "Plotter in the\ndrawing office\nupstairs"}},
        {"a word longer than the room moves left", "Abcdefghijklmnopqrstuvwxyz", 285,
         {51, 8, 234, 30, "Abcdefghijklmnopqrstuvwxyz"}},
    };
    for (const Case& c : cases) {
        LabelBox defined{121, 8, 162, 30, c.text};
        LabelBox box = fit_label_box(defined, c.roomRight, 15, nine);
        EXPECT_EQ(box.text, c.want.text) << c.name;
        EXPECT_EQ(box.x, c.want.x) << c.name;
        EXPECT_EQ(box.y, c.want.y) << c.name;
        EXPECT_EQ(box.width, c.want.width) << c.name;
        EXPECT_EQ(box.height, c.want.height) << c.name;
    }
}

}  // namespace
