// The list pages that next-functions build from the host's state: printer
// definitions, virtual devices and queues, under a private root.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/vstore_files.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// Each test gets its own temporary root holding the spooler's directory layout, and the builders
// read the printer definitions and virtual stores under that root, so they see only the files the
// test writes.
class PageBuilders : public EngineTest {
protected:
    void SetUp() override
    {
        SetUpEngine("");
        root = makeTempDir();
        ASSERT_FALSE(root.empty());
        setSpoolerRootForTest(root.c_str());
        // The parents come before their children because each mkdir makes one level only; its
        // results are not checked, and a missing directory shows up later as a failed expectation.
        for (const char* d : {"/usr", "/usr/corvane", "/usr/corvane/etc", "/usr/corvane/etc/pdd",
                              "/usr/corvane/etc/pdd/bin", "/var", "/var/spool",
                              "/var/spool/corvane", "/var/spool/corvane/vir_devices",
                              "/var/spool/corvane/vir_queues"})
            mkdir((root + d).c_str(), 0755);
    }
    void TearDown() override
    {
        // The spooler root is cleared before the tree is removed, so no later test is left
        // pointing at a deleted directory.
        setSpoolerRootForTest(nullptr);
        removeTree(root);
        EngineTest::TearDown();
    }

    // A minimal device file whose device_name matches its file name; a file whose device_name
    // differs is what later tests treat as no device.
    void addDevice(const char* name)
    {
        writeFile(root + "/var/spool/corvane/vir_devices/" + name,
                  std::string("device_name=") + name + "\ntransport_type=serial\n");
    }

    // Returns the current page's data as a list after checking its kind. On a missing node it
    // records a failure and returns nullptr instead of using ASSERT, which gtest allows only in
    // functions returning void; callers must check for null.
    ListNode* shownList(int kind)
    {
        NodePtr* node = currentNode();
        EXPECT_NE(node, nullptr);
        if (node == nullptr)
            return nullptr;
        EXPECT_EQ(node->kind, kind);
        return static_cast<ListNode*>(node->data);
    }

    std::string root;
};

// Only names ending in exactly ".b" are kept, so "a.bak" and "x.b.old" are left out. Each item's
// value and description are its file name, and choosing one leads to get_printer(). Setting the
// page's value accepts only a listed name.
TEST_F(PageBuilders, PrinterDefinitionsAreTheDotBFiles)
{
    for (const char* name : {"a.b", "a.bak", "x.b.old", "b.b"})
        writeFile(root + "/usr/corvane/etc/pdd/bin/" + name, "x");
    setOperation(MODE_MKVNTQUE);
    get_print_list();
    EXPECT_EQ(currentName(), "pdd");
    ListNode* list = shownList(SCLIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->no_of_items, 2);
    EXPECT_STREQ(list->items[0].value, "a.b");
    EXPECT_STREQ(list->items[1].value, "b.b");
    EXPECT_STREQ(list->items[1].description, "b.b");
    EXPECT_STREQ(list->items[1].next_ptr, "get_printer()");
    EXPECT_STREQ(list->label, formatted(msg::GENListPrintersTitle).c_str());
    EXPECT_STREQ(list->tag, "pdd");
    EXPECT_NE(setNodeValue(currentNode(), "pdd", "b.b"), nullptr);
    EXPECT_EQ(setNodeValue(currentNode(), "pdd", "x.b.old"), nullptr);
}

// With no .b file, get_print_list pushes no page, so the navigation path stays empty.
TEST_F(PageBuilders, NoPrinterDefinitionsPushNothing)
{
    setOperation(MODE_MKVNTQUE);
    get_print_list();
    EXPECT_TRUE(pathIsEmpty());
}

// Both stores hold an entry, so the exit with code 255 comes from the operation having no rule,
// not from an empty list; EXPECT_EXIT runs each call in a child process so the test itself
// survives.
TEST_F(PageBuilders, AListForAnOperationWithoutARuleEndsTheProgram)
{
    writeFile(root + "/usr/corvane/etc/pdd/bin/a.b", "x");
    addDevice("dev1");
    setOperation(MODE_RMVNTQUE);
    EXPECT_EXIT(get_print_list(), testing::ExitedWithCode(255), "");
    setOperation(MODE_MKVNTDEV);
    EXPECT_EXIT(get_device_list(), testing::ExitedWithCode(255), "");
}

// dev2 is written before dev1 yet listed second, so the order comes from the names, not from
// creation. The file "broken" has a device_name that differs from its file name: it is left out of
// every list except removal's.
TEST_F(PageBuilders, DeviceListsLeadWhereTheOperationGoes)
{
    addDevice("dev2");
    addDevice("dev1");
    writeFile(root + "/var/spool/corvane/vir_devices/broken", "device_name=other\n");
    // Removal also offers a file that is no device, which nothing else
    // would take away.
    const std::vector<std::string> devices{"dev1", "dev2"};
    const std::vector<std::string> removable{"broken", "dev1", "dev2"};
    // names refers to one of the vectors above, which outlive the loop.
    struct Case {
        int op;
        int prompt;
        const char* help;
        const char* next;
        const std::vector<std::string>& names;
    } cases[] = {
        {MODE_CHVNTDEV, msg::VNTListDevicesChangePrompt, "Change_Device_Help", "show_que_dev()",
         devices},
        {MODE_RMVNTDEV, msg::VNTListDevicesRemovePrompt, "Remove_Device_Help",
         "remove_que_dev_quest()", removable},
        {MODE_MKVNTQUE, msg::VNTListDevicesPrompt, "Choose_Device_Help", "get_print_list()",
         devices},
        {15, msg::VNTListDevicesPrompt, "Format_Flash_Help", "", devices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        setOperation(c.op);
        get_device_list();
        EXPECT_EQ(currentName(), "device_name");
        ListNode* list = shownList(DYNLIST);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->no_of_items, (int)c.names.size());
        for (size_t i = 0; i < c.names.size(); i++) {
            EXPECT_EQ(list->items[i].value, c.names[i]);
            EXPECT_EQ(list->items[i].label, c.names[i]);
        }
        // Only item 1's next step is checked; every case has at least two items. The last case's
        // operation leads nowhere, so its items carry an empty next_ptr.
        EXPECT_STREQ(list->items[1].next_ptr, c.next);
        EXPECT_STREQ(list->help, c.help);
        EXPECT_STREQ(list->description, formatted(c.prompt).c_str());
        EXPECT_STREQ(list->label, formatted(msg::VNTListDevicesTitle).c_str());
        // Taking the page off lets each case start from the same path.
        popNode();
    }
}

// With no devices the builder still pushes a page named device_name, but as a text row carrying
// the "none yet" message, so a device name cannot be set on it.
TEST_F(PageBuilders, EmptyStoresGiveATextPageThatTakesNoName)
{
    setOperation(MODE_RMVNTDEV);
    get_device_list();
    ASSERT_EQ(currentName(), "device_name");
    ASSERT_EQ(currentNode()->kind, TEXT_ROW);
    EXPECT_STREQ(static_cast<TextRow*>(currentNode()->data)->label,
                 formatted(msg::VNTNoDevicesCreatedYet).c_str());
    EXPECT_EQ(setNodeValue(currentNode(), "device_name", "dev1"), nullptr);

    // A question on top is taken off first.
    setOperation(MODE_RMVNTQUE);
    // The question is taken off before the queue page goes on, which is why the path index is 1
    // and not one deeper.
    pushNode(create_message_node("Q", MESSAGE_QUESTION, "Remove queue: q1?", "remove_que_dev()"));
    get_queue_list();
    EXPECT_EQ(pathIndex(), 1);
    ASSERT_EQ(currentName(), "queue_name");
    EXPECT_STREQ(static_cast<TextRow*>(currentNode()->data)->label,
                 formatted(msg::VNTNoQueuesCreatedYet).c_str());
}

}  // namespace
