// The operator-panel model: reading oppanel.def (good and corrupt files,
// fonts, map counts), the cache and "-nocache", applying panel replies
// (length, code page, control bytes, short attributes), screen texts and
// states, which printers offer a panel, a report forgotten.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/gengui.h"
#include "model/oppanel.h"
#include "runtime/nls.h"
#include "runtime/startup_state.h"
#include "tests/unit/model/support.h"

namespace {

// Two screens (2x16 at 0 and 2x4 at 32), one LED, one key, one sound.
const char kPanel[] = R"({
"8 44 2 1 1 1"
"2 16 2 1 24 20 32 0 32 0 2 fontA,fontB"
"1 1" "2 3"
"2 4 20 1 24 60 8 32 8 32 0 fontC,"
"22 1 100 500 230 22 12 12 0 1 40 2 24 1 Ready"
"1 64" "2 66"
"0 7 2 5 100 1000 24 80 24 48 5 5 Cancel Job"
"1 50 1"
"9 9"
"a line after the last group"
})";

class PanelTest : public ::testing::Test {
protected:
    std::string root;
    std::string typeDir;

    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        root = makeTempDir();
        set_model_root(root.c_str());
        for (std::string d : {"/usr", "/usr/corvane", "/usr/corvane/etc", "/usr/corvane/etc/pixmap",
                              "/usr/corvane/etc/pixmap/t8"})
            mkdir((root + d).c_str(), 0755);
        typeDir = root + "/usr/corvane/etc/pixmap/t8";
        writeFile(root + "/usr/corvane/etc/pixmap/printers.def", "{ \"1\" \"8 t8 a b c\" }\n");
        writeFile(typeDir + "/oppanel.def", std::string(kPanel) + "\n");
    }
    void TearDown() override
    {
        reset_oppanel_defs();
        set_model_root(nullptr);
        removeTree(root);
    }
};

}  // namespace

TEST_F(PanelTest, ReadsTheDefinition)
{
    ASSERT_NE(get_oppanel_def(8), nullptr);
    EXPECT_EQ(get_screen_count(8), 2);
    EXPECT_EQ(get_led_count(8), 1);
    EXPECT_EQ(get_key_count(8), 1);
    EXPECT_EQ(get_sound_count(8), 1);
    const ScreenDef* s0 = get_screen_def(8, 0);
    EXPECT_STREQ(s0->font, "fontA");
    EXPECT_STREQ(s0->underline_font, "fontB");
    EXPECT_EQ(s0->attributes.map_count, 2);
    const ScreenDef* s1 = get_screen_def(8, 1);
    EXPECT_STREQ(s1->font, "fontC");
    EXPECT_STREQ(s1->underline_font, "fontC");
    EXPECT_EQ(get_led_def(8, 0)->state.offset, 40);
    EXPECT_STREQ(get_led_def(8, 0)->label, "Ready");
    EXPECT_STREQ(get_key_def(8, 0)->label, "Cancel Job");
    EXPECT_EQ(get_key_def(8, 0)->code, 7);
    ASSERT_NE(get_sound_def(8, 0), nullptr);
    EXPECT_EQ(get_sound_def(8, 0)->offset, 50);
    EXPECT_EQ(get_sound_def(8, 0)->length, 1);
    EXPECT_EQ(get_sound_def(8, 0)->map_count, 1);
    for (int i : {-1, 1})
        EXPECT_EQ(get_sound_def(8, i), nullptr) << i;
    EXPECT_EQ(get_sound_def(9, 0), nullptr);
    EXPECT_EQ(get_screen_def(8, 2), nullptr);
    EXPECT_EQ(get_panel_text_length(8), 40);
    EXPECT_EQ(get_panel_attribute_length(8), 41);
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(PanelTest, CorruptAndMissingFiles)
{
    struct {
        const char* name;
        const char* text;
        int message;
    } cases[] = {
        {"five header numbers", R"({ "8 44 1 0 0" })", msg::QVopBad},
        {"a map line missing", R"({ "8 44 1 0 0 0" "2 16 2 1 24 20 32 0 32 0 2 f" "1 1" })", msg::QVopBad},
        {"screen without font", R"({ "8 44 1 0 0 0" "2 16 2 1 24 20 32 0 32 0 0" })", msg::QVopBad},
        {"negative count", R"({ "8 44 -1 0 0 0" })", msg::QVopBad},
        {"negative offset", R"({ "8 44 1 0 0 0" "2 16 2 1 24 20 32 -5 32 0 0 f" })", msg::QVopBad},
        {"huge span", R"({ "8 44 1 0 0 0" "2 16 2 1 24 20 999999 0 32 0 0 f" })", msg::QVopBad},
        {"no file", nullptr, msg::QVgenguiRead},
    };
    for (auto& c : cases) {
        reset_oppanel_defs();
        set_model_root(root.c_str());  // forgets the cached definitions
        if (c.text)
            writeFile(typeDir + "/oppanel.def", std::string(c.text) + "\n");
        else
            unlink((typeDir + "/oppanel.def").c_str());
        clearShownMessages();
        EXPECT_EQ(get_oppanel_def(8), nullptr) << c.name;
        EXPECT_EQ(get_screen_count(8), 0) << c.name;
        EXPECT_EQ(get_oppanel_def(8), nullptr) << c.name;
        // One message for the file, however often it is asked for.
        ASSERT_EQ(shownMessages().size(), 1u) << c.name;
        EXPECT_EQ(shownMessages()[0].text.substr(0, 10),
                  std::string(NLSText(c.message)).substr(0, 10))
            << c.name;
    }
    // A type printers.def does not list: opening its panel (the node with
    // its sizes, the definition, then its screens and lights) reports it once.
    clearShownMessages();
    NodePtr* unlisted = create_panel_node(99);
    EXPECT_EQ(get_oppanel_def(99), nullptr);
    EXPECT_EQ(get_screen_count(99), 0);
    EXPECT_EQ(get_led_def(99, 0), nullptr);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, "Printer type 99 is unknown.\n");
    free_node_ptr(unlisted, 0);
}

TEST_F(PanelTest, DefinitionsAreCached)
{
    OpPanelDef* first = get_oppanel_def(8);
    writeFile(typeDir + "/oppanel.def", R"({ "8 44 1 0 0 0" "2 16 2 1 24 20 32 0 32 0 0 f" })"
                                        "\n");
    EXPECT_EQ(get_oppanel_def(8), first);
    EXPECT_EQ(get_screen_count(8), 2);
}

TEST_F(PanelTest, PanelReplies)
{
    NodePtr* node = create_panel_node(8);
    ASSERT_NE(node, nullptr);
    PanelNode* panel = static_cast<PanelNode*>(node->data);
    EXPECT_EQ(panel->text_length, 40);
    EXPECT_EQ(panel->dirty, 1);

    // No text yet: every screen waits.
    char* wait = get_screen_text(panel->text.bytes(), &get_screen_def(8, 0)->text);
    EXPECT_STREQ(wait, "Please Wait...                  ");
    free(wait);

    // 32 bytes: a letter of the code page, a control byte (it stays, for
    // the boards to show) and a zero byte (a blank).
    std::string screen = "READY\x82\x09" + std::string(12, 'x') + '\0' + std::string(12, 'x');
    unsigned char attributes[] = {1, 2, 0};
    CurrentPanel reply{};
    reply.rows = 2;
    reply.cols = 16;
    reply.lock_state = 4;
    reply.screen = screen.c_str();
    reply.attributes = attributes;
    reply.attributes_length = sizeof attributes;
    panel->dirty = 0;
    update_panel_node(panel, &reply, nullptr);
    ASSERT_NE(panel->text.bytes(), nullptr);
    EXPECT_EQ(std::string(panel->text.bytes()), "READY\xE9\x09" + std::string(12, 'x') + " " +
                                            std::string(12, 'x') + std::string(8, ' '));
    EXPECT_EQ(panel->lock_state, 4);
    EXPECT_EQ(panel->dirty, 1);
    // Fewer attribute bytes than the layout: the rest are 0.
    EXPECT_EQ(panel->attributes[0], 1);
    EXPECT_EQ(panel->attributes[1], 2);
    EXPECT_EQ(panel->attributes[40], 0);

    int* states = get_span_states(panel->attributes, &get_screen_def(8, 0)->attributes, 4);
    EXPECT_EQ(states[0], 1);  // raw 1 -> 1
    EXPECT_EQ(states[1], 3);  // raw 2 -> 3
    EXPECT_EQ(states[2], 1);  // 0 -> 1
    free(states);
    char* text = get_screen_text(panel->text.bytes(), &get_screen_def(8, 1)->text);
    EXPECT_STREQ(text, "        ");  // past the 32 bytes of the reply
    free(text);

    // A reply larger than the layout is cut to it.
    std::string big(2 * 40, 'y');
    reply.rows = 2;
    reply.cols = 40;
    reply.screen = big.c_str();
    update_panel_node(panel, &reply, nullptr);
    EXPECT_EQ(std::string(panel->text.bytes()), std::string(40, 'y'));
    free_node_ptr(node, 0);

    // A panel of printer type 0 is left alone.
    node = create_panel_node(0);
    panel = static_cast<PanelNode*>(node->data);
    update_panel_node(panel, &reply, nullptr);
    EXPECT_EQ(panel->text.bytes(), nullptr);
    free_node_ptr(node, 0);
}

// A panel made while the printer was of another type takes the new type's
// sizes; its old text and attributes go, so nothing reads past them.
TEST_F(PanelTest, PanelTakesANewType)
{
    NodePtr* node = create_panel_node(7);  // a type without a panel
    ASSERT_NE(node, nullptr);
    PanelNode* panel = static_cast<PanelNode*>(node->data);
    EXPECT_EQ(panel->attribute_length, 0);
    panel->text = strdup("old");
    panel->attributes = static_cast<unsigned char*>(calloc(1, 1));
    panel->dirty = 0;

    set_panel_type(panel, 8);
    EXPECT_EQ(panel->printer_type, 8);
    EXPECT_EQ(panel->text_length, 40);
    EXPECT_EQ(panel->attribute_length, get_panel_attribute_length(8));
    EXPECT_GT(panel->attribute_length, 0);
    EXPECT_EQ(panel->text.bytes(), nullptr);
    EXPECT_EQ(panel->attributes, nullptr);
    EXPECT_EQ(panel->dirty, 1);

    // The same type again changes nothing.
    panel->text = strdup("kept");
    panel->dirty = 0;
    set_panel_type(panel, 8);
    EXPECT_STREQ(panel->text.bytes(), "kept");
    EXPECT_EQ(panel->dirty, 0);
    free_node_ptr(node, 0);
}

// Which printers offer a panel: the panel feature, and a type printers.def
// lists whose directory holds an oppanel.def. Asking shows no message.
TEST_F(PanelTest, PrintersOfferAPanelOfTheirType)
{
    mkdir((root + "/usr/corvane/etc/pixmap/t0").c_str(), 0755);
    writeFile(root + "/usr/corvane/etc/pixmap/printers.def",
              "{ \"2\" \"8 t8 a b c\" \"0 t0 a b c\" }\n");
    set_model_root(root.c_str());  // reads the new printers.def
    struct {
        const char* name;
        int model;
        int features;
        bool offered;
    } cases[] = {
        {"type with a panel, panel feature", 8, REG_OPPANEL | REG_STATUS, true},
        {"type with a panel, no panel feature", 8, REG_STATUS, false},
        {"listed type without oppanel.def", 0, REG_OPPANEL | REG_STATUS, false},
        {"type printers.def does not list", 99, REG_OPPANEL | REG_STATUS, false},
    };
    clearShownMessages();
    for (auto& c : cases) {
        PrinterInfo info{};
        info.model_class = uint16_t(c.model);
        info.features = uint16_t(c.features);
        PrinterNode printer{};
        printer.info = &info;
        EXPECT_EQ(printer_offers_panel(&printer), c.offered) << c.name;
    }
    EXPECT_TRUE(printer_type_has_panel(8));
    EXPECT_FALSE(printer_type_has_panel(0));
    EXPECT_FALSE(printer_offers_panel(nullptr));
    EXPECT_TRUE(shownMessages().empty());
}

// A panel opened anew forgets the report of its last opening: its screens
// say "Please Wait..." until the next report.
TEST_F(PanelTest, ForgottenReport)
{
    NodePtr* node = create_panel_node(8);
    ASSERT_NE(node, nullptr);
    PanelNode* panel = static_cast<PanelNode*>(node->data);
    panel->text = strdup("PAPER JAM");
    panel->attributes = static_cast<unsigned char*>(calloc(1, 1));
    panel->dirty = 0;
    forget_panel_report(panel);
    EXPECT_EQ(panel->text.bytes(), nullptr);
    EXPECT_EQ(panel->attributes, nullptr);
    EXPECT_EQ(panel->dirty, 1);
    char* text = get_screen_text(panel->text.bytes(), &get_screen_def(8, 0)->text);
    EXPECT_EQ(std::string(text).substr(0, 14), "Please Wait...");
    free(text);
    forget_panel_report(nullptr);
    free_node_ptr(node, 0);
}

TEST_F(PanelTest, CodePageTable)
{
    const unsigned char* map = get_panel_charmap();
    EXPECT_EQ(map[0x82 - 0x80], 0xE9);
    EXPECT_EQ(map[0x9F - 0x80], 0x88);
    EXPECT_EQ(map[0xE1 - 0x80], 0xD2);
    EXPECT_EQ(map[0xDF - 0x80], 0xDF);
    EXPECT_EQ(map[0xFF - 0x80], 0x7F);
    PanelSpan span{0, 2, 0, nullptr};
    EXPECT_EQ(map_state_value(&span, 7), 1);
    EXPECT_EQ(map_state_value(nullptr, 7), 1);
}
