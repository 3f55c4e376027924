// Help topics: reading a topic from a help file, the current page's topic,
// and the help node shown for a topic or for a missing one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/help_topics.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/model/support.h"

namespace {

// Tests reading a topic's lines from a help file, finding the current page's topic and the help
// document of the operation, and showing a help node. Hooks set in SetUp make the help code see
// currentForTest as the current node and stackForTest as the path stack. showNodeHook routes every
// shown node to recordHelp, so shownHelp holds the last text lines shown. Each test writes its
// help files under a fresh temporary folder that TearDown removes along with the hook.
std::vector<std::string> shownHelp;
NodePtr* currentForTest = nullptr;

// Stands in for the current page node, which each test sets.
NodePtr* testCurrentNode()
{
    return currentForTest;
}

NodePtr* stackForTest = nullptr;

NodePtr* testPathStack()
{
    return stackForTest;
}

// A null vector gives an empty list.
std::vector<std::string> linesOf(const StringVector* v)
{
    std::vector<std::string> out;
    for (unsigned i = 0; v != nullptr && i < v->count; ++i)
        out.push_back(v->items[i]);
    return out;
}

// The help node reaches the front end through ShowNode.
void recordHelp(NodePtr* node)
{
    // Only text-line nodes are recorded, replacing any earlier lines.
    if (node != nullptr && node->kind == TEXT_LINES)
        shownHelp = linesOf(static_cast<StringVector*>(node->data));
}

class HelpTopics : public ::testing::Test {
protected:
    void SetUp() override
    {
        NLSFillTable();
        dir = makeTempDir();
        path = dir + "/topics.help";
        shownHelp.clear();
        SetHelpPageHooks({testCurrentNode, testPathStack});
        showNodeHook = recordHelp;
        currentForTest = nullptr;
        stackForTest = nullptr;
    }
    void TearDown() override
    {
        showNodeHook = nullptr;
        removeTree(dir);
    }

    // Writes the text to the test's help file, reads the topic into a fresh vector and returns its
    // lines, passing the return code out when asked.
    std::vector<std::string> read(const std::string& text, const char* topic, int* rc = nullptr)
    {
        writeFile(path, text);
        StringVector* lines = nullptr;
        StringVectorCreate(&lines);
        int r = read_help_topic(path.c_str(), topic, lines);
        if (rc != nullptr)
            *rc = r;
        std::vector<std::string> out = linesOf(lines);
        StringVectorFree(&lines);
        return out;
    }

    std::string dir, path;
};

TEST_F(HelpTopics, Reading)
{
    // 'net' is a prefix of 'network', so the order of the begin lines decides which topic 'net'
    // finds.
    const std::string two = "))Begin: net\nA\n))End: net\n))Begin: network\nB\nC\n))End: network\n";
    const std::string long100(100, 'x');
    const std::string exact80(80, 'y');
    struct Case {
        const char* name;
        std::string file;
        const char* topic;
        std::vector<std::string> lines;
    } cases[] = {
        {"a topic between its marks", two, "network", {"B", "C"}},
        {"the first begin line with the name as prefix", "))Begin: network\nB\n))End: network\n"
         "))Begin: net\nA\n))End: net\n", "net", {"B"}},
        {"lines outside topics are not read", "x\n))Begin: t\n1\n))End: t\ny\n", "t", {"1"}},
        {"other marks inside a topic are skipped", "))Begin: t\n1\n))Begin: u\n))End: u\n2\n"
         "))End: t\n", "t", {"1", "2"}},
        {"a missing end line ends at the end of the file", "))Begin: t\n1\n2", "t", {"1", "2"}},
        {"a line of 100 characters is two lines", "))Begin: t\n" + long100 + "\n))End: t\n", "t",
         {std::string(80, 'x'), std::string(20, 'x')}},
        {"a line of exactly 80 characters is one line", "))Begin: t\n" + exact80 + "\nz\n))End: t\n",
         "t", {exact80, "z"}},
        {"a carriage return is a line end", "))Begin: t\r\nab\r\n))End: t\r\n", "t", {"ab\r"}},
        {"an empty line stays", "))Begin: t\n\nq\n))End: t\n", "t", {"", "q"}},
        {"an unknown topic has no lines", two, "none", {}},
    };
    // rc is 0 for each readable file, even when the topic is absent.
    for (const Case& k : cases) {
        int rc = -9;
        EXPECT_EQ(read(k.file, k.topic, &rc), k.lines) << k.name;
        EXPECT_EQ(rc, 0) << k.name;
    }
    // An empty or null topic and an unreadable file give −1.
    int rc = 0;
    read(two, "", &rc);
    EXPECT_EQ(rc, -1) << "empty topic";
    read(two, nullptr, &rc);
    EXPECT_EQ(rc, -1) << "null topic";
    StringVector* lines = nullptr;
    StringVectorCreate(&lines);
    EXPECT_EQ(read_help_topic((dir + "/missing").c_str(), "t", lines), -1);
    StringVectorFree(&lines);
}

TEST_F(HelpTopics, CurrentTopic)
{
    // With no current node the fallback tag comes back; the caller frees the returned text.
    char* topic = current_help_topic();
    ASSERT_NE(topic, nullptr);
    EXPECT_STREQ(topic, "corvane_help_char_tag") << "no node, not X";
    free(topic);

    MenuNode* menu = create_menu_node("M", "tag", "p", "menu_help", "", 1, nullptr);
    NodePtr* node = create_node_ptr(MENU, menu, "m");
    currentForTest = node;
    topic = current_help_topic();
    EXPECT_STREQ(topic, "menu_help");
    free(topic);
    free_node_ptr(node, 0);

    NodePtr* message = create_message_node("E", MESSAGE_ERROR, "text", nullptr);
    currentForTest = message;
    // A message node has no help field, so there is no topic.
    EXPECT_EQ(current_help_topic(), nullptr) << "a message has no help field";
    free_node_ptr(message, 0);
}

TEST_F(HelpTopics, NotFound)
{
    // The default help file is not installed where the unit test runs.
    show_help_topic("no-such-file.help", "some_topic");
    // The not-found node has three lines: a notice, the topic and the help file's full path under
    // the catalogs folder.
    ASSERT_EQ(shownHelp.size(), 3u);
    EXPECT_EQ(shownHelp[0], "No Help available.");
    EXPECT_EQ(shownHelp[1], "Help Topic ID: some_topic");
    EXPECT_EQ(shownHelp[2].rfind("Help File: /usr/corvane/etc/catalogs/", 0), 0u) << shownHelp[2];
    EXPECT_NE(shownHelp[2].find("/no-such-file.help"), std::string::npos);

    // No topic and a page without one: "Not_Available".
    shownHelp.clear();
    NodePtr* message = create_message_node("E", MESSAGE_ERROR, "text", nullptr);
    currentForTest = message;
    // A null topic falls back to the current page's topic, and a message page has none.
    show_help_topic("no-such-file.help", nullptr);
    ASSERT_EQ(shownHelp.size(), 3u);
    EXPECT_EQ(shownHelp[1], "Help Topic ID: Not_Available");
    free_node_ptr(message, 0);
}

// The help document of the operation in progress: the command the operation
// is (its object and verb, from the command table) decides,
// unless the page names a definition database or a transport.
TEST_F(HelpTopics, DocumentOfTheOperation)
{
    struct Case {
        int operation;
        const char* page_tag;  // a field of the page with a value, or null
        const char* document;
    };
    const Case cases[] = {
        {MODE_CORVANE, nullptr, "qv.help"},
        {MODE_LSVNTPRT, nullptr, "qv.help"},
        {MODE_CHVNTPRT, "pdd", "qv.help"},
        {MODE_VNTPRT, nullptr, "vntprt.help"},
        {MODE_MKVNTDEV, nullptr, "vntprt.help"},
        {MODE_CHVNTDEV, nullptr, "ddd.help"},
        {MODE_CHVNTQUE, nullptr, "pdd.help"},
        {MODE_CHVNTQUE, "transport_type", "pdd.help"},
        {MODE_MKVNTQUE, "pdd", "pdd.help"},
        {MODE_MKVNTDEV, "transport_type", "ddd.help"},
        {13, nullptr, "vntprt.help"},  // the printers' update, no command's operation
        {MODE_MKBOOTP, "other", "vntprt.help"},
    };
    for (const Case& c : cases) {
        // A one-field page with the case's tag and the previous value 'x' stands for a page naming
        // that field; with no tag the path stack is empty.
        char value[] = "x";
        StringNode field{};
        field.tag = const_cast<char*>(c.page_tag);
        field.previous = value;
        NodePtr page{nullptr, STRING, &field};
        stackForTest = c.page_tag != nullptr ? &page : nullptr;
        setValidatorOperation(c.operation);
        char* path = help_document_path();
        EXPECT_EQ(std::string(path), std::string("/usr/corvane/docs/") + c.document)
            << c.operation << " " << (c.page_tag ? c.page_tag : "-");
        // The returned path is the caller's to free.
        std::free(path);
    }
    // Reset so later tests see no page and the default operation.
    stackForTest = nullptr;
    setValidatorOperation(MODE_CORVANE);
}

}  // namespace
