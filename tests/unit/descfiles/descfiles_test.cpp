// The installed description files: printers.def, the status tables and the
// operator panels load through the model's readers without a message, their
// entries follow the levels the tables document, and status reports
// interpreted through them show the expected texts.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/status_report.h"
#include "model/gengui.h"
#include "model/oppanel.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "tests/unit/descfiles/panel_check.h"
#include "tests/unit/descfiles/support.h"

namespace {

std::string root;

// Path of the temporary install root; it is created once for the whole suite in SetUpTestSuite and
// removed in TearDownTestSuite, so every test reads the same installed files.
struct DescFiles : ::testing::Test {
    // Fills the message catalog, points the model at the new root, clears the recorded messages
    // and resets the tables before loading them, so the empty-message checks in the tests only see
    // what this load and the tests themselves produce.
    static void SetUpTestSuite()
    {
        NLSFillTable();
        root = makeInstallRoot();
        set_model_root(root.c_str());
        shownMessages().clear();
        reset_status_tables();
        load_status_tables();
    }
    // Undoes the setup in reverse: drops the loaded tables, clears the model root, calls the
    // reader with null as each test does after reading, then deletes the install tree.
    static void TearDownTestSuite()
    {
        reset_status_tables();
        set_model_root(nullptr);
        read_def_file(nullptr);
        removeInstallRoot(root);
    }
};

// Copies the pixmap directory into a std::string so the tests can append file paths to it.
std::string pixmap()
{
    return std::string(get_pixmap_dir());
}

// True when stat succeeds on the path, whether it names a file or a directory.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Looks a table up by name among the loaded status tables; the caller checks the result for null.
NodeList* table(const std::string& name)
{
    return static_cast<NodeList*>(find_named_data(status_tables(), name.c_str()));
}

// Checks the printer types read from printers.def and the status tables built from the install
// tree.
TEST_F(DescFiles, TheTablesLoadWithoutAMessage)
{
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
    PrinterTypeTable* types = get_printer_types();
    ASSERT_EQ(types->count, 4);
    std::vector<unsigned> ids;
    for (int i = 0; i < types->count; ++i) {
        const PrinterType& t = types->rows[i];
        ids.push_back(t.id);
        std::string dir = t.directory;
        // Takes the text after the last slash; for ".../laser" that is "laser", so the pictures
        // must be "laser_ok", "laser_warn" and "laser_err".
        std::string name = dir.substr(dir.rfind('/') + 1);
        EXPECT_EQ(dir, pixmap() + "/" + name);
        // Pictures are named after the type's directory, one per status level.
        EXPECT_EQ(std::string(t.picture[0]), name + "_ok");
        EXPECT_EQ(std::string(t.picture[1]), name + "_warn");
        EXPECT_EQ(std::string(t.picture[2]), name + "_err");
    }
    // The ids must come in the file's order, not sorted.
    EXPECT_EQ(ids, (std::vector<unsigned>{8, 3, 5, 0}));
    EXPECT_STREQ(get_printer_type_picture(3, 1), "dotmatrix_warn");
    // A level past the last picture index, here 255, still gives the error picture of type 8.
    EXPECT_STREQ(get_printer_type_picture(8, 255), "laser_err");  // a printer that is down
    EXPECT_EQ(is_known_printer_type(12), 0);

    // The general table and the tables of the types that have one.
    std::vector<std::string> names;
    // last is the index of the final item, so the loop runs to it inclusively and a list holds
    // last + 1 items.
    for (int i = 0; i <= status_tables()->last; ++i)
        names.push_back(status_tables()->items[i]->name);
    // Only types 3 and 5 get their own table, named "Printer#" plus the type id, after the general
    // NORMAL table.
    EXPECT_EQ(names, (std::vector<std::string>{"NORMAL", "Printer#3", "Printer#5"}));
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
}

// Every entry of a file was read (none skipped, none after LAST), keys are
// unique within a table, texts are catalog status messages, and the levels
// follow the scheme the table's header documents.
TEST_F(DescFiles, StatusEntriesFollowTheDocumentedLevels)
{
    struct File {
        std::string path, table;
    } files[] = {{pixmap() + "/status.def", "NORMAL"},
                 {pixmap() + "/dotmatrix/status.def", "Printer#3"},
                 {pixmap() + "/plotter/status.def", "Printer#5"}};
    for (const File& f : files) {
        SCOPED_TRACE(f.path);
        // The file comes back as an array of strings that ends in a null pointer or an empty
        // string.
        char** lines = read_def_file(f.path.c_str());
        ASSERT_NE(lines, nullptr);
        std::vector<std::string> definitions, references;
        size_t i = 0;
        // Entries take three lines each: the definition, a catalog reference, and the same
        // reference again; reading stops at null, at an empty line or at "LAST".
        for (; lines[i] && *lines[i] && strcmp(lines[i], "LAST") != 0; i += 3) {
            ASSERT_TRUE(lines[i + 1] && *lines[i + 1] && lines[i + 2] && *lines[i + 2]) << lines[i];
            definitions.push_back(lines[i]);
            references.push_back(lines[i + 1]);
            EXPECT_STREQ(lines[i + 1], lines[i + 2]) << lines[i];
        }
        // Fails when the loop stopped on a null pointer or an empty line instead of the LAST
        // marker.
        EXPECT_STREQ(lines[i], "LAST");
        EXPECT_STREQ(lines[i + 1], "");  // nothing after LAST

        NodeList* entries = table(f.table);
        ASSERT_NE(entries, nullptr);
        // The table must hold exactly as many entries as the file defines; together with the
        // ordered loop below, the k-th entry is taken to belong to the k-th definition.
        ASSERT_EQ(size_t(entries->last + 1), definitions.size());
        std::set<std::string> keys;
        for (size_t k = 0; k < definitions.size(); ++k) {
            const StatusEntry* e = static_cast<const StatusEntry*>(entries->items[k]->data);
            SCOPED_TRACE(definitions[k]);
            EXPECT_TRUE(keys.insert(e->key).second) << "key twice";
            // The reference must resolve to a positive catalog number, and its symbolic name must
            // start with "STA"; rfind at position 0 only matches a prefix.
            int n = NLSReferenceNumber(references[k].c_str());
            ASSERT_GT(n, 0);
            EXPECT_EQ(std::string(NLSSymbolicName(n)).rfind("STA", 0), 0u);
            // The formatted text is released with NLSFree once both texts of the entry have been
            // compared with it.
            char* text = NLSFormat(n);
            EXPECT_STREQ(e->text1.bytes(), text);
            EXPECT_STREQ(e->text2.bytes(), text);
            NLSFree(text);
            EXPECT_GE(e->id, 0);
            EXPECT_LE(e->id, 9);
            EXPECT_LE(e->flag, 1);
            EXPECT_LE(e->error_flag, 1);
            // The error flag must be set exactly when the priority is below 700: priority 650
            // needs error_flag 1, while 700 needs 0.
            EXPECT_EQ(e->error_flag == 1, e->priority < 700) << "errors come before 700";
            // A set flag is only allowed on an error entry.
            if (e->flag)
                EXPECT_EQ(e->error_flag, 1);
        }
    }
    read_def_file(nullptr);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
}

TEST_F(DescFiles, OperatorPanelsOfTheTypes)
{
    // Expected panel figures per type; laser (type 8), for example, has one screen, 3 LEDs, 6
    // keys, text length 32 and attribute length 35.
    struct Panel {
        unsigned type;
        int screens, leds, keys, textLength, attributeLength;
    } panels[] = {{8, 1, 3, 6, 32, 35}, {3, 1, 4, 6, 16, 20}, {5, 1, 4, 7, 40, 44}};
    for (const Panel& p : panels) {
        std::string path = std::string(get_printer_type_dir(uint16_t(p.type))) + "/oppanel.def";
        SCOPED_TRACE(path);
        PanelSummary s;
        // checkPanelLines returns the problems it found, so an empty list means the file passed;
        // it also fills the summary that the expectations below read.
        EXPECT_EQ(checkPanelLines(read_def_file(path.c_str()), s), std::vector<std::string>{});
        EXPECT_EQ(s.screens, p.screens);
        EXPECT_EQ(s.leds, p.leds);
        EXPECT_EQ(s.keys, p.keys);
        EXPECT_EQ(s.sounds, 0);
        EXPECT_EQ(s.textLength, p.textLength);
        EXPECT_EQ(s.attributeLength, p.attributeLength);
        // The model's reader takes the installed file the same way.
        uint16_t type = uint16_t(p.type);
        ASSERT_NE(get_oppanel_def(type), nullptr);
        EXPECT_EQ(get_screen_count(type), p.screens);
        EXPECT_EQ(get_led_count(type), p.leds);
        EXPECT_EQ(get_key_count(type), p.keys);
        EXPECT_EQ(get_sound_count(type), 0);
        EXPECT_EQ(get_panel_text_length(type), p.textLength);
        EXPECT_EQ(get_panel_attribute_length(type), p.attributeLength);
        // The last key, index keys - 1, must carry the same label as the last one the checker
        // collected.
        EXPECT_STREQ(get_key_def(type, p.keys - 1)->label, s.labels.back().c_str());
    }
    // A label may hold blanks: it runs to the end of its line.
    PanelSummary laser;
    checkPanelLines(read_def_file((pixmap() + "/laser/oppanel.def").c_str()), laser);
    EXPECT_EQ(laser.labels.back(), "Cancel Job");
    // The generic type has no panel.
    EXPECT_FALSE(exists(std::string(get_printer_type_dir(0)) + "/oppanel.def"));
    read_def_file(nullptr);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
}

// ---- status reports through the installed tables ---------------------------------

struct Input {
    // One configured input; the three values are copied into the PrinterInput that newPrinter
    // builds.
    uint8_t kind, number, position;
};

// Builds printer number 7 of the given model with a status node; a GUI node with an input list is
// appended only when inputs are given or config is set.
PrinterNode* newPrinter(uint16_t model, std::vector<Input> inputs = {}, bool config = false)
{
    PrinterNode* p = alloc_printer_node();
    p->number = 7;
    p->info->model_class = model;
    create_status_node(p);
    if (config || !inputs.empty()) {
        // The PrinterInput objects stay alive in this static vector until the program ends,
        // because the list keeps only raw pointers to them.
        static std::vector<std::unique_ptr<PrinterInput>> keep;
        PrinterGeneralInfo general = {};
        PrinterInputList list = {};
        for (const Input& in : inputs) {
            keep.emplace_back(new PrinterInput{{in.kind, in.number, in.position, 0}, 0, 250, "Tray"});
            list.entries[list.count++] = keep.back().get();
        }
        general.inputs = &list;
        append_node_list(p->children, create_full_gui_node(&general, 0));
    }
    return p;
}

StatusBlock* block(uint8_t area, uint8_t location, uint8_t id, uint8_t code, StatusBlock* next = nullptr,
                   uint8_t valueKind = 0, uint32_t value = 0)
{
    // Blocks are owned by this static vector and chained through next, so a case can build a list
    // whose first block is given first.
    static std::vector<std::unique_ptr<StatusBlock>> keep;
    keep.emplace_back(new StatusBlock{area, location, id, code, valueKind, value, nullptr, next});
    return keep.back().get();
}

EscapeAlert* alert(uint32_t severity, uint32_t group, uint32_t index, uint32_t code,
                   const char* description = nullptr, EscapeAlert* next = nullptr)
{
    // The description is passed as given; null leaves the alert without a text of its own.
    static std::vector<std::unique_ptr<EscapeAlert>> keep;
    keep.emplace_back(new EscapeAlert{severity, 0, group, index, 0, code, 0,
                                      const_cast<char*>(description), next});
    return keep.back().get();
}

// One report case: a label for failure output, a factory for a fresh printer, a filler for the
// report, and the expected text and severity (-1 for the "printer down" case, otherwise 0 or 1).
struct ReportCase {
    const char* what;
    std::function<PrinterNode*()> printer;
    std::function<void(StatusReport&)> fill;
    const char* shown;
    int severity;
};

TEST_F(DescFiles, ReportsShowTheirTexts)
{
    // Each helper returns a filler that sets the report kind and one payload; blocks and alerts
    // are built only when the filler runs, so every case gets new ones.
    auto code = [](uint8_t kind, uint16_t c) {
        return [=](StatusReport& r) { r.kind = kind; r.code = c; };
    };
    auto blocks = [](uint8_t kind, std::function<StatusBlock*()> make) {
        return [=](StatusReport& r) { r.kind = kind; r.blocks = make(); };
    };
    auto alerts = [](std::function<EscapeAlert*()> make) {
        return [=](StatusReport& r) { r.kind = 4; r.alerts = make(); };
    };
    auto laser = [] { return newPrinter(8); };
    // Cases cover a code looked up in a type's own table, the fallback from a type's table to the
    // general one (the "plotter from the general table" case), precedence within one report (the
    // first-listed text wins in the "jam before" and "door before" cases), and the input
    // configuration that changes how tray and feeder texts are worded.
    std::vector<ReportCase> cases = {
        {"ready", laser, code(1, 0), "Ready", 0},
        {"paper jam", laser, code(1, 39), "Paper jam", 1},
        {"offline", laser, code(5, 47), "Offline", 1},
        {"toner low is no error", laser, code(1, 44), "Toner low", 0},
        {"flash programming", laser, code(1, 112), "Busy", 0},
        {"unknown model, cover", [] { return newPrinter(0); }, code(1, 46), "Cover open", 1},
        {"dot-matrix ribbon", [] { return newPrinter(3); }, code(1, 44), "Check printer supplies", 0},
        {"plotter ink", [] { return newPrinter(5); }, code(1, 44), "Ink low", 0},
        {"plotter from the general table", [] { return newPrinter(5); }, code(1, 43), "Load paper", 1},
        {"status bits: cover before offline and busy", [] { return newPrinter(2500); },
         code(6, 0x4103), "Cover open", 1},
        {"status bits: busy", [] { return newPrinter(2500); }, code(6, 2), "Busy", 0},
        {"status bits: ready", [] { return newPrinter(2500); }, code(6, 0), "Ready", 0},
        {"input jam by id", laser, blocks(2, [] { return block(5, 1, 2, 1); }), "Paper jam in tray 2", 1},
        {"jam before toner low", laser,
         blocks(2, [] { return block(7, 8, 255, 1, block(5, 3, 1, 1)); }), "Leading edge jam", 1},
        {"feeder door by configuration", [] { return newPrinter(3, {{2, 1, 1}, {1, 2, 1}}); },
         blocks(2, [] { return block(6, 1, 1, 1); }), "Feeder 1 door open", 1},
        {"tray empty by configuration", [] { return newPrinter(3, {{2, 1, 1}, {1, 2, 1}}); },
         blocks(2, [] { return block(7, 1, 2, 11); }), "Tray 1 empty", 1},
        {"paper empty without configuration", [] { return newPrinter(3); },
         blocks(2, [] { return block(7, 1, 1, 11); }), "Tray paper empty", 1},
        {"paper empty of an input not configured", [] { return newPrinter(3, {{1, 1, 1}}); },
         blocks(2, [] { return block(7, 1, 9, 11); }), "Tray paper empty", 1},
        {"output bin level", laser, blocks(2, [] { return block(2, 1, 4, 7, nullptr, 2, 3); }),
         "Output bin 4 level changed", 0},
        {"output bin full", laser, blocks(2, [] { return block(2, 1, 1, 7, nullptr, 2, 0x17); }),
         "Output bin 1 full", 1},
        {"tray level", [] { return newPrinter(8, {{1, 1, 1}}); },
         blocks(3, [] { return block(1, 1, 1, 7, nullptr, 2, 2); }), "Tray 1 paper level 30%", 0},
        {"cyan toner out", laser, blocks(3, [] { return block(10, 8, 2, 1); }),
         "Out of toner (cartridge 2)", 1},
        {"hard error", laser, blocks(2, [] { return block(8, 3, 255, 1); }), "Hard error", 1},
        {"tray empty alert", laser, alerts([] { return alert(3, 8, 1, 808); }), "Tray 1 empty", 1},
        {"warming up", laser, alerts([] { return alert(1, 10, 1, 1001); }), "Fuser under temperature", 0},
        {"power up", laser, alerts([] { return alert(1, 5, 1, 503); }), "Power up", 0},
        {"door before low paper", laser,
         alerts([] { return alert(4, 8, 2, 807, nullptr, alert(3, 6, 1, 3)); }), "Cover 1 open", 1},
        {"unknown alert shows its description", laser,
         alerts([] { return alert(3, 12, 1, 77, "Colorant failure"); }), "Colorant failure", 1},
        {"printer down", laser, [](StatusReport& r) { r.kind = 0; r.event = PRINTER_DOWN; }, "Down", -1},
    };
    // Each case gets a new printer and a zero-initialised report, so fields a filler leaves unset
    // stay 0; the printer is freed after its text and severity are checked.
    for (auto& c : cases) {
        PrinterNode* p = c.printer();
        StatusReport report = {};
        c.fill(report);
        apply_status_report(p, &report);
        StatusNode* s = get_status_node(p);
        EXPECT_STREQ(status_text(s).bytes(), c.shown) << c.what;
        EXPECT_EQ(status_severity(s), c.severity) << c.what;
        free_printer_node(p);
    }
    // Applying any of the reports must not have shown a message.
    EXPECT_EQ(shownMessages(), std::vector<std::string>{});
}

}  // namespace
