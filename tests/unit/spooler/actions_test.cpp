// The queue-status page of lpc_status() under each spooler, and the form
// tree over a page stack's live pages.
#include <gtest/gtest.h>

#include "engine/actions.h"
#include "engine/navigation.h"
#include "engine/vstore.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "tests/unit/spooler/spooler_fixture.h"

namespace {

// Fixture that starts each test with a path stack holding only a "Current" menu root and the index
// at -1, and writes messages to standard error.
class Actions : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        SetDisplayMode(DISPLAY_STDERR);
        setPathStack(create_node_ptr(MENU, create_menu_node("Current", "", "", "", "", 10, nullptr), ""));
        setPathIndex(-1);
        setCopiedPathActive(0);
    }
    void TearDown() override
    {
        // Any pages a test left pushed are popped before the root is freed, and the stack pointer
        // is then cleared so no later call reaches the freed root.
        while (!pathIsEmpty())
            popNode();
        free_node_ptr(pathStack(), 0);
        setPathStack(nullptr);
        StoreTest::TearDown();
    }
    // The labels of the page lpc_status() pushed.
    std::vector<std::string> statusRows()
    {
        std::vector<std::string> rows;
        NodePtr* page = currentPathNode();
        // No page means lpc_status() pushed nothing, so the result is empty rather than a failed
        // lookup.
        if (page == nullptr)
            return rows;
        // A lone text row, as in the no-queues case, comes back as one row prefixed "text:" so it
        // cannot be mistaken for a menu item's label.
        if (page->kind == TEXT_ROW) {
            rows.push_back(std::string("text:") + static_cast<TextRow*>(page->data)->label);
            return rows;
        }
        auto* menu = static_cast<MenuNode*>(page->data);
        EXPECT_STREQ(menu->label, "Queue status");
        EXPECT_STREQ(menu->help, "Queue_Status_Help");
        for (int i = 0; i < menu->no_of_items; i++) {
            EXPECT_EQ(menu->items[i].kind, TEXT_ROW);
            rows.push_back(static_cast<TextRow*>(menu->items[i].data)->label);
        }
        return rows;
    }
};

TEST_F(Actions, QueueStatusPageByEachSpooler)
{
    struct Case {
        const char* what;
        const char* lpdAnswer;
        int lpdStatus;
        const char* lpcArgs;
        const char* lpcOutput;
        std::vector<std::string> rows;
    } cases[] = {
        {"LPRng", "LPRng-3.8.B, Kerberos5\n", 0, "status all",
         " Printer           Printing Spooling Jobs\nq1@localhost        enabled  enabled    0\n",
         {" Printer           Printing Spooling Jobs", "q1@localhost        enabled  enabled    0"}},
        {"BSD", "usage: lpd [-dlrs]\n", 1, "status",
         "q1:\n\tqueuing is enabled\n\tno entries\n",
         {"q1:", "      queuing is enabled", "      no entries"}},
        {"no queues", "LPRng-3.8.B\n", 0, "status all", "", {"text:No queues have been created on this system."}},
    };
    // The lpd -V answer decides the spooler: the LPRng banner leads to "status all", the BSD usage
    // line with status 1 to plain "status". The fake lpc answers "wrong command" to any other
    // arguments, so a wrong choice shows up in the rows. The BSD tab comes out as six blanks.
    for (const Case& c : cases) {
        fakeProgram("/usr/sbin/lpd", {{"-V", c.lpdAnswer, c.lpdStatus}});
        fakeProgram("/usr/sbin/lpc", {{c.lpcArgs, c.lpcOutput, 0}, {"*", "wrong command\n", 1}});
        lpc_status();
        EXPECT_EQ(statusRows(), c.rows) << c.what;
        // Pages are popped between cases so each case reads only its own page.
        while (!pathIsEmpty())
            popNode();
    }
    // A failing lpc: message 533 naming the command, no page.
    fakeProgram("/usr/sbin/lpd", {{"-V", "usage\n", 1}});
    // Every lpc call fails here, and lpd answers as BSD, so the message names "/usr/sbin/lpc
    // status".
    fakeProgram("/usr/sbin/lpc", {{"*", "?Invalid command\n", 1}});
    shownMessages().clear();
    lpc_status();
    EXPECT_TRUE(pathIsEmpty());
    EXPECT_TRUE(messageShown("The system command \"/usr/sbin/lpc status\" failed. Please contact your system administrator."));
}

TEST_F(Actions, StackTreeCoversLivePagesOnly)
{
    NodePtr* first = makeTree({{"device_name", "lp1"}});
    NodePtr* second = makeTree({{"device_name", "lp2"}, {"queue_name", "q"}});
    pushNode(first);
    pushNode(second);
    StackView view;
    // The second tree sits on top, so the tree at the current index sees its queue_name. At index
    // 0 only the first page counts, giving an empty queue_name and device_name "lp1". A null stack
    // gives a null tree.
    EXPECT_EQ(formValue(stackTree(pathStack(), pathIndex(), view), "queue_name"), "q");
    EXPECT_EQ(formValue(stackTree(pathStack(), 0, view), "queue_name"), "");
    EXPECT_EQ(formValue(stackTree(pathStack(), 0, view), "device_name"), "lp1");
    EXPECT_EQ(stackTree(nullptr, 0, view), nullptr);
}

}  // namespace
