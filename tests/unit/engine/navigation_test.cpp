// The navigation engine over a small fixture tree: page stack, pending list,
// forward and backward steps, questions, function items, the end of an action
// and the next-function table.
#include <cstring>
#include <string>

#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/print_servers.h"
#include "engine/validators.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// device_name leads to transport_type. Its "serial" item leads to serial_page and then
// install_device(), and its "network" item calls mkvntprt_add(). mkvntprtTopNode names "nowhere",
// which neither tree defines. serial_page is defined at top level and also nested inside inner
// under the queue menu.
const char* kMainTree = R"SRC(
string device_name
  title "Device name"
  next "transport_type"
  max_length 8
  valid_type 3
end
string serial_page
  title "Port"
  next "install_device()"
  max_length 20
  valid_type 15
end
list transport_type
  label "Transport"
  item
    label "Serial"
    value "serial"
    next "serial_page"
  end
  item
    label "Network"
    value "network"
    next "mkvntprt_add()"
  end
end
string queue_field
  title "Queue"
  max_length 8
  valid_type 3
end
menu inner
  label "Inner"
  items serial_page
end
menu mkvntprtTopNode
  label "Queue"
  next "nowhere"
  items queue_field inner
end
)SRC";

class Navigation : public EngineTest {
protected:
    void SetUp() override { SetUpEngine(kMainTree); }

    // Pushes a copy of a top-level node by name. A failed ASSERT_NE returns only from this helper,
    // so the test goes on.
    void push(const char* name)
    {
        NodePtr* copy = findChildCopy(topMenu(), name);
        ASSERT_NE(copy, nullptr) << name;
        pushNode(copy);
    }

    // Whether this display call was recorded since the last clearRecords().
    bool called(const std::string& what)
    {
        for (const std::string& c : displayCalls())
            if (c == what)
                return true;
        return false;
    }
};

TEST_F(Navigation, PushAndPopGrowTheStackAndFreeThePages)
{
    // Each push returns the new top index, so 25 pushes return 0 to 24. Even i pushes
    // mkvntprtTopNode, which is why index 24 shows that page.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(pushNode(findChildCopy(topMenu(), i % 2 ? "device_name" : "mkvntprtTopNode")), i);
    EXPECT_EQ(pathIndex(), 24);
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    EXPECT_EQ(pushNode(nullptr), 24);  // a null node is not pushed
    // 24 pops return to the root page at index 0. After that, popping returns null and empties the
    // stack, and popping an empty stack returns null again.
    for (int i = 24; i > 0; --i)
        EXPECT_NE(popNode(), nullptr);
    EXPECT_TRUE(atRootNode());
    EXPECT_EQ(popNode(), nullptr);
    EXPECT_TRUE(pathIsEmpty());
    EXPECT_EQ(popNode(), nullptr);
}

TEST_F(Navigation, APushedNodeStaysUsableUntilItsPageIsPopped)
{
    // Fifteen more pushes make the storage grow, yet the first node pointer still names
    // device_name. After unwinding, the root slot still holds that node's data.
    NodePtr* node = findChildCopy(topMenu(), "device_name");
    pushNode(node);
    for (int i = 0; i < 15; ++i)  // the slot array grows meanwhile
        push("queue_field");
    EXPECT_STREQ(node->name, "device_name");
    while (pathIndex() > 0)
        popNode();
    EXPECT_EQ(currentPathNode()->data, node->data);
}

TEST_F(Navigation, FindChildCopyIsExactAndDeep)
{
    // Names must match exactly: "device" does not find device_name, and a null tree or name gives
    // null. The copy gets its own data record, apart from the top menu's item.
    EXPECT_EQ(findChildCopy(topMenu(), "device"), nullptr);
    EXPECT_EQ(findChildCopy(topMenu(), nullptr), nullptr);
    EXPECT_EQ(findChildCopy(nullptr, "device_name"), nullptr);
    NodePtr* copy = findChildCopy(topMenu(), "device_name");
    ASSERT_NE(copy, nullptr);
    auto* top = static_cast<MenuNode*>(topMenu()->data);
    EXPECT_NE(copy->data, top->items[0].data);
    free_node_ptr(copy, 0);

    // Depth first, the item itself: "serial_page" is found inside nothing
    // before its own top-level entry; "queue" matches queue_field first.
    NodePtr* found = findNodeBySubstring(topMenu(), "queue");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "queue_field");
    // Inside the queue menu copy, serial_page is reached only through the nested inner menu, which
    // shows that the search descends into submenus.
    NodePtr* tree = findChildCopy(topMenu(), "mkvntprtTopNode");
    found = findNodeBySubstring(tree, "serial");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, "serial_page");
    EXPECT_EQ(findNodeBySubstring(tree, "absent"), nullptr);
    free_node_ptr(tree, 0);
}

TEST_F(Navigation, NextNameByKind)
{
    // Each kind answers from its own field: a string from next, a list from the next of its
    // current item, a menu from its next, and a question from its extra text. A null node gives
    // null.
    push("device_name");
    EXPECT_STREQ(nextNameOf(currentNode()), "transport_type");
    push("transport_type");
    EXPECT_STREQ(nextNameOf(currentNode()), "serial_page");
    static_cast<ListNode*>(currentNode()->data)->current = 1;
    EXPECT_STREQ(nextNameOf(currentNode()), "mkvntprt_add()");
    push("mkvntprtTopNode");
    EXPECT_STREQ(nextNameOf(currentNode()), "nowhere");
    NodePtr* question = create_message_node("Q", MESSAGE_QUESTION, "Sure?", "remove_que_dev()");
    EXPECT_STREQ(nextNameOf(question), "remove_que_dev()");
    free_node_ptr(question, 0);
    EXPECT_EQ(nextNameOf(nullptr), nullptr);
}

TEST_F(Navigation, DoNextPushesTheNamedNodeAndShowsIt)
{
    // The step pushes transport_type and records the action-button changes in a fixed order before
    // the node is shown.
    push("device_name");
    doNext();
    EXPECT_EQ(currentName(), "transport_type");
    EXPECT_EQ(pathIndex(), 1);
    ASSERT_GE(displayCalls().size(), 5u);
    EXPECT_EQ(displayCalls()[0], "HideDoneAction");
    EXPECT_EQ(displayCalls()[1], "HideAcceptAction");
    EXPECT_EQ(displayCalls()[2], "HideApplyAction");
    EXPECT_EQ(displayCalls()[3], "ShowCancelAction");
    EXPECT_EQ(displayCalls()[4], "ShowNode:transport_type");
}

TEST_F(Navigation, DoNextCallsTheNextFunction)
{
    // Item 1 names mkvntprt_add(), so doNext calls that function, and the function opens the queue
    // form.
    push("device_name");
    push("transport_type");
    static_cast<ListNode*>(currentNode()->data)->current = 1;
    doNext();
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    // The list's choice was committed on the way.
    EXPECT_EQ(static_cast<ListNode*>(currentPathNode()[-1].data)->previous, 1);
}

TEST_F(Navigation, DeviceDefinitionRootComesBeforeTheMainTree)
{
    // The device-definition root is searched before the main tree. Its string transport_type
    // therefore replaces the list of the same name.
    setDeviceDefinitionRoot(compileTree(R"SRC(
string transport_type
  title "From the device database"
  max_length 4
  valid_type 1
end
)SRC"));
    push("device_name");
    doNext();
    ASSERT_EQ(currentName(), "transport_type");
    ASSERT_EQ(currentNode()->kind, STRING);
    EXPECT_STREQ(static_cast<StringNode*>(currentNode()->data)->title, "From the device database");
    // Replacing the root frees the old one.
    setDeviceDefinitionRoot(compileTree("ddd net\n  transport \"tcp\"\nend\n"));
    // Setting a second root leaves a root in place.
    EXPECT_TRUE(hasDeviceDefinitionRoot());
}

TEST_F(Navigation, AnUnknownNextNameLeavesThePageInPlace)
{
    // "nowhere" is not found in either tree. No page is pushed, the current page is shown again,
    // and Cancel is not shown.
    push("mkvntprtTopNode");
    doNext();
    EXPECT_EQ(pathIndex(), 0);
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    EXPECT_TRUE(called("ShowNode:mkvntprtTopNode"));
    EXPECT_FALSE(called("ShowCancelAction"));
}

TEST_F(Navigation, DoNextWhileBusyChangesNothing)
{
    push("device_name");
    // While busy, doNext records no display call and moves nowhere. endBusy enables Accept again,
    // and goBack resets the busy count to zero.
    beginBusy();
    EXPECT_EQ(busyDepth(), 1);
    clearRecords();
    doNext();
    EXPECT_TRUE(displayCalls().empty());
    EXPECT_EQ(currentName(), "device_name");
    endBusy();
    EXPECT_EQ(busyDepth(), 0);
    EXPECT_TRUE(called("EnableAcceptAction"));
    beginBusy();
    goBack();  // clears the count
    EXPECT_EQ(busyDepth(), 0);
}

TEST_F(Navigation, APendingFieldIsShownAgainThenRemoved)
{
    // pushPending sets the keep-top flag to 1, and the pending field becomes the current node
    // ahead of the stack's top page.
    push("device_name");
    NodePtr* field = findChildCopy(topMenu(), "serial_page");
    pushPending(field);
    EXPECT_EQ(keepPendingTop(), 1);
    EXPECT_EQ(currentNode(), field);

    // The first step shows the kept field again. The second removes it and returns to device_name.
    // The test still frees field itself.
    doNext();
    EXPECT_EQ(currentNode(), field);
    EXPECT_TRUE(hasPending());
    EXPECT_TRUE(called("ShowNode:serial_page"));

    clearRecords();
    doNext();
    EXPECT_FALSE(hasPending());
    EXPECT_EQ(currentName(), "device_name");
    EXPECT_TRUE(called("ShowNode:device_name"));
    free_node_ptr(field, 0);
}

// appendPending leaves the keep-pending-top flag alone; dropPendingTop frees
// the top and shows the page below.
TEST_F(Navigation, AppendedPendingNodesAndTheDroppedTop)
{
    // A null node is not appended, and appending does not set the keep-top flag.
    push("device_name");
    setKeepPendingTop(0);
    appendPending(nullptr);
    EXPECT_FALSE(hasPending());
    NodePtr* field = findChildCopy(topMenu(), "serial_page");
    appendPending(field);
    EXPECT_TRUE(hasPending());
    EXPECT_EQ(keepPendingTop(), 0);
    EXPECT_EQ(currentNode(), field);

    clearRecords();
    dropPendingTop();  // frees field
    EXPECT_FALSE(hasPending());
    EXPECT_EQ(currentNode(), currentPathNode());
    EXPECT_TRUE(called("ShowNode:device_name"));
    clearRecords();
    // Dropping with nothing pending still shows the page on top of the stack again.
    dropPendingTop();
    EXPECT_EQ(currentName(), "device_name");
    EXPECT_TRUE(called("ShowNode:device_name"));
}

// The engine's one-byte states (the data model's three flags and the
// listers' colon output): each keeps what it was set to, alone.
TEST_F(Navigation, OneByteStates)
{
    // Each entry pairs the setter and the getter of one flag.
    struct Flag {
        const char* name;
        void (*set)(unsigned char);
        unsigned char (*get)();
    } flags[] = {
        {"field recheck", setFieldRecheck, fieldRecheck},
        {"first prompt", setFirstPrompt, firstPrompt},
        {"printer action loop", setPrinterActionLoop, printerActionLoop},
        {"colon output", setColonOutput, colonOutput},
    };
    // For each flag, all flags are cleared and only that one is set, so any flag that shares
    // storage with another would read back wrongly.
    for (const Flag& f : flags) {
        for (const Flag& g : flags)
            g.set(0);
        f.set(1);
        for (const Flag& g : flags)
            EXPECT_EQ(g.get(), &g == &f ? 1 : 0) << f.name << " set, " << g.name << " read";
        f.set(0);
        EXPECT_EQ(f.get(), 0) << f.name;
    }
}

TEST_F(Navigation, GoBackRestoresAPendingFieldBeforeDroppingIt)
{
    // The committed value is "ttyS0" and the entered one is "ttyS9". goBack restores "ttyS0",
    // removes the field and clears the keep-top flag.
    push("device_name");
    NodePtr* field = findChildCopy(topMenu(), "serial_page");
    ASSERT_NE(setNodeValue(field, "serial_page", "ttyS0"), nullptr);
    checkEnteredValue(field, STRING, "ttyS9");
    pushPending(field);
    goBack();
    EXPECT_STREQ(static_cast<StringNode*>(field->data)->current, "ttyS0");
    EXPECT_FALSE(hasPending());
    EXPECT_EQ(keepPendingTop(), 0);
    EXPECT_EQ(currentName(), "device_name");
    EXPECT_TRUE(called("ShowNode:device_name"));
    free_node_ptr(field, 0);
}

TEST_F(Navigation, AQuestionRunsItsExtraOnYes)
{
    push("device_name");
    // Answering yes to the question on top runs its extra, mkvntprt_add().
    pushNode(create_message_node("Q", MESSAGE_QUESTION, "Add another queue?", "mkvntprt_add()"));
    clearRecords();
    doNext();
    // mkvntprt_add() takes the answered question off and opens the queue form.
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    EXPECT_EQ(pathIndex(), 1);
    EXPECT_TRUE(called("ShowNode:mkvntprtTopNode"));
}

TEST_F(Navigation, NoPopsTheQuestionAndTheMessagesBelowIt)
{
    // "No" pops the question and the info message below it, back to the root page. At the root,
    // Cancel is hidden.
    push("device_name");
    pushNode(create_message_node("I", MESSAGE_INFO, "Note", nullptr));
    pushNode(create_message_node("Q", MESSAGE_QUESTION, "Remove?", "remove_que_dev()"));
    goBack();
    EXPECT_EQ(pathIndex(), 0);
    EXPECT_EQ(currentName(), "device_name");
    EXPECT_TRUE(called("HideCancelAction"));
    EXPECT_TRUE(called("ShowNode:device_name"));
}

TEST_F(Navigation, GoBackOnTheRootPageEmptiesTheStack)
{
    // goBack on the only page empties the stack and shows no node. A second goBack finds nothing
    // to do.
    push("device_name");
    goBack();
    EXPECT_TRUE(pathIsEmpty());
    EXPECT_EQ(currentNode(), nullptr);
    for (const std::string& c : displayCalls())
        EXPECT_EQ(c.rfind("ShowNode", 0), std::string::npos) << c;
    goBack();  // nothing left: nothing happens
    EXPECT_TRUE(pathIsEmpty());
}

TEST_F(Navigation, GoBackShowsCancelAboveTheRoot)
{
    // Going back from index 2 to index 1 leaves a page above the root, so Cancel stays visible.
    push("device_name");
    push("transport_type");
    push("serial_page");
    goBack();
    EXPECT_EQ(currentName(), "transport_type");
    EXPECT_TRUE(called("ShowCancelAction"));
}

TEST_F(Navigation, AFunctionItemRunsWithItsIntegers)
{
    // Runs once with the item directly on top of the pending list, and once with a row above it
    // that the step drops first.
    for (int keep = 0; keep <= 1; ++keep) {
        SCOPED_TRACE(keep ? "item kept on top" : "item comes to the top");
        // Empties the stack left by the previous pass.
        while (!pathIsEmpty())
            popNode();
        push("device_name");
        NodePtr* node = create_node_ptr(FUNCTION_ITEM,
                                        create_function_item("Info", "mkvntprt_add()", 1, 2, 3),
                                        "Info");
        NodePtr* row = create_node_ptr(TEXT_ROW, create_text_row("x", nullptr, ""), "row");
        if (keep) {
            pushPending(node);
        } else {
            // The row above the item is dropped by the step; the item then runs.
            pushPending(node);
            pushPending(row);
            // With the keep-top flag cleared, doNext drops the row instead of showing it again,
            // which brings the function item to the top.
            setKeepPendingTop(0);
        }
        doNext();
        EXPECT_FALSE(hasPending());
        EXPECT_EQ(currentName(), "mkvntprtTopNode");
        // The item was built with 1, 2, 3, and these come back as group 1, command 2, index 3.
        FunctionItemArguments args = functionItemArguments();
        EXPECT_EQ(args.command, 2);
        EXPECT_EQ(args.group, 1);
        EXPECT_EQ(args.index, 3);
        // The test frees both nodes, because the step did not.
        free_node_ptr(node, 0);
        free_node_ptr(row, 0);
    }
}

TEST_F(Navigation, FinishActionInChainedModeUnwindsSilently)
{
    // In chained mode, finishAction pops back to the first page and empties the pending list
    // without showing device_name. It also resets both the operation and the validator operation
    // to the program mode, leaves the display mode alone, and hides Cancel last.
    SetProgramModeForTest(MODE_VNTPRT);
    setChainedMode(1);
    setOperation(MODE_MKVNTQUE);
    push("mkvntprtTopNode");
    push("device_name");
    push("transport_type");
    NodePtr* field = findChildCopy(topMenu(), "queue_field");
    pushPending(field);
    SetDisplayMode(DISPLAY_LINE);
    clearRecords();
    finishAction();
    EXPECT_EQ(pathIndex(), 0);
    EXPECT_FALSE(hasPending());
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    EXPECT_EQ(GetDisplayMode(), DISPLAY_LINE);
    EXPECT_EQ(operation(), MODE_VNTPRT);
    EXPECT_EQ(validatorOperation(), MODE_VNTPRT);
    EXPECT_FALSE(called("ShowNode:device_name"));
    ASSERT_FALSE(displayCalls().empty());
    EXPECT_EQ(displayCalls().back(), "HideCancelAction");
    free_node_ptr(field, 0);
}

TEST_F(Navigation, FinishActionInPlainModeEndsTheProgram)
{
    // EXPECT_EXIT runs the block in a child process, so the exit in plain mode ends only that
    // child.
    EXPECT_EXIT(
        {
            push("device_name");
            push("transport_type");
            finishAction();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Navigation, TheMenuLoopStepsByTheNodeStatus)
{
    // Forward, forward, back, forward goes through indexes 0, 1, 2, 1 and 2. With no answers left,
    // the fake exits with 10 + 2 = 12.
    const std::vector<int> forwardTwiceBackOnceForward{1, 1, 0, 1};
    EXPECT_EXIT(
        {
            push("device_name");
            scriptedAnswers() = forwardTwiceBackOnceForward;
            runMenuLoop();
        },
        testing::ExitedWithCode(12), "");
    // Forward, back, back goes from index 1 to 0 and then empties the stack, so the exit code is
    // 10 + (-1) = 9.
    const std::vector<int> forwardBackBack{1, 0, 0};  // the last step empties the stack
    EXPECT_EXIT(
        {
            push("device_name");
            scriptedAnswers() = forwardBackBack;
            runMenuLoop();
        },
        testing::ExitedWithCode(9), "");
}

TEST_F(Navigation, TheSavedPathIsReplayedAndDiscarded)
{
    // Fill the saved stack as the install walk does for a change.
    swapPathStacks();
    push("device_name");
    push("transport_type");
    swapPathStacks();
    EXPECT_EQ(savedPathIndex(), 1);
    EXPECT_TRUE(pathIsEmpty());

    // A page that shares its record with the saved stack.
    push("mkvntprtTopNode");
    auto* saved = static_cast<MenuNode*>(savedPath()->data);
    NodePtr& shown = saved->items[1];
    // The new node reuses the saved item's kind, data and name, so the two stacks share one
    // record.
    pushNode(create_node_ptr(shown.kind, shown.data, shown.name));
    setCopiedPathActive(1);
    EXPECT_FALSE(hasPending());
    clearRecords();
    // With the copied path active and nothing pending, popPending returns the stack's top page and
    // shows Done.
    EXPECT_EQ(popPending(), currentPathNode());
    EXPECT_TRUE(called("ShowDoneAction"));

    goBack();  // frees the shared page's name only, then the saved stack
    // goBack also clears the copied flag and empties the saved stack (index -1), and the queue
    // form stays on top.
    EXPECT_EQ(copiedPathActive(), 0);
    EXPECT_EQ(savedPathIndex(), -1);
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
}

TEST(NextFunctionTable, LooksUpExactNames)
{
    // Lookups match whole names only: a missing "()", a trailing space, an empty name or null all
    // give null.
    initNextFunctions();
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"mkvirdev()", true},        {"updvntprts_start()", true}, {"get_device_list()", true},
        {"build_information_araea()", true}, {"mkvirdev", false}, {"mkvirdev() ", false},
        {"no_such()", false},        {"", false},                  {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findNextFunction(c.name) != nullptr, c.found) << (c.name ? c.name : "(null)");
    EXPECT_EQ(findNextFunction("mkvntprt_add()"), &mkvntprt_add);
}

TEST(ValidatorTable, LooksUpExactNames)
{
    // Validators are looked up the same way, by their full name including "()".
    initValidators();
    EXPECT_EQ(findValidator("valid_ip()"), &valid_ip);
    EXPECT_EQ(findValidator("valid_Wend_flash_file()"), &valid_Wend_flash_file);
    EXPECT_EQ(findValidator("valid_null_printer_host()"), &valid_null_printer_host);
    EXPECT_EQ(findValidator("valid_ip"), nullptr);
    EXPECT_EQ(findValidator(""), nullptr);
    EXPECT_EQ(findValidator(nullptr), nullptr);
}

}  // namespace
