// The non-interactive install walk over small device, queue and BOOTP forms:
// where it stops, what it fills, and how it fails.
#include <string>

#include "engine/install_walk.h"
#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/program_mode.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// Three chains of forms. device_name leads to transport_type, whose "serial" item leads to
// serial_device and then install_device(), and whose "nowhere" item names no_such_page, which no
// form defines. mkvntprtTopNode holds the two queue fields and ends in install_queue(). mkbootp()
// holds three fields and ends in add_bootp_entry(), with validators on the hardware address and
// the gateway.
const char* kForms = R"SRC(
string device_name
  title "Device"
  next "transport_type"
  valid_type 3
  include "_-"
  max_length 16
end
string serial_device
  title "Port"
  next "install_device()"
  valid_type 3
  include "/"
  max_length 32
end
list transport_type
  label "Transport"
  item
    label "Serial"
    value "serial"
    next "serial_device"
  end
  item
    label "Nowhere"
    value "nowhere"
    next "no_such_page"
  end
end
string queue_name
  title "Queue"
  valid_type 3
  max_length 16
end
string aliases_list
  title "Aliases"
  valid_type 3
  include ","
  max_length 64
end
menu mkvntprtTopNode
  label "Queue"
  next "install_queue()"
  items queue_name aliases_list
end
string network_host
  title "Host"
  valid_type 3
  include ".-"
  max_length 64
end
string bootp_hwaddr
  title "Hardware address"
  validation "valid_hardware_addr()"
  valid_type 3
  max_length 12
end
string bootp_gateway
  title "Gateway"
  validation "valid_ip()"
  valid_type 1
  include "."
  max_length 15
end
menu mkbootp()
  label "BOOTP"
  next "add_bootp_entry()"
  items network_host bootp_hwaddr bootp_gateway
end
)SRC";

// Queue forms that lead back to their own first page.
const char* kCircle = R"SRC(
string queue_name
  title "Queue"
  valid_type 3
  max_length 16
end
menu loop_page
  label "Loop"
  next "mkvntprtTopNode"
  items queue_name
end
menu mkvntprtTopNode
  label "Queue"
  next "loop_page"
  items queue_name
end
)SRC";

// Each test gets a fresh engine over kForms, so pages and values from one test never reach the
// next.
class Install : public EngineTest {
protected:
    void SetUp() override
    {
        SetUpEngine(kForms);
        FillProgramNames();
    }

    // Runs one walk as operation op with exactly the given parameters, after clearing the records.
    // It then checks that the walk left the line display mode and the operation as it found them.
    // Judging by the tests, the result is 0 when an install step is reached and -1 otherwise.
    int walk(int op, std::initializer_list<std::pair<const char*, const char*>> params)
    {
        SetProgramModeForTest(op);
        setOperation(op);
        // Frees the list from an earlier walk first, because some tests walk twice and the second
        // walk must not see the first walk's parameters.
        ParamListFree();
        for (const auto& p : params)
            ParamListAdd(p.first, p.second);
        SetDisplayMode(DISPLAY_LINE);
        // Records are cleared only after the setup calls, so shownMessages() holds just what the
        // walk itself showed.
        clearRecords();
        int result = installFromParameters();
        EXPECT_EQ(GetDisplayMode(), DISPLAY_LINE);
        EXPECT_EQ(operation(), op);
        return result;
    }

    // The text expected when the walk runs out of parameters or pages, quoting the command name
    // passed in.
    std::string missing(const char* command)
    {
        return formatted(msg::GENMissingFlagsOrTags, command);
    }
};

TEST_F(Install, OtherOperationsFailSilently)
{
    // Operations outside the install set return -1 at once: they show no message and push no page,
    // even though a matching parameter is given.
    for (int op : {MODE_RMVNTDEV, MODE_VNTPRT, MODE_RMVNTQUE}) {
        EXPECT_EQ(walk(op, {{"device_name", "lp1"}}), -1);
        EXPECT_TRUE(shownMessages().empty());
        EXPECT_TRUE(pathIsEmpty());
    }
}

TEST_F(Install, DeviceFormsAreWalkedToTheirInstallStep)
{
    // The walk goes device_name, then transport_type, then serial_device, and stops at
    // install_device(). That leaves three pages with serial_device on top at index 2.
    EXPECT_EQ(walk(MODE_MKVNTDEV, {{"device_name", "lp1"},
                                   {"transport_type", "serial"},
                                   {"serial_device", "/dev/ttyS0"},
                                   {"unused", "x"}}),
              0);
    EXPECT_TRUE(shownMessages().empty()) << shownMessages()[0].text;
    EXPECT_EQ(currentName(), "serial_device");
    EXPECT_EQ(pathIndex(), 2);
    EXPECT_STREQ(getNodeValue(pathStack(), "device_name"), "lp1");
    EXPECT_STREQ(getNodeValue(pathStack(), "transport_type"), "serial");
    EXPECT_STREQ(getNodeValue(pathStack(), "serial_device"), "/dev/ttyS0");
    // Parameters that no page asked for stay.
    EXPECT_STREQ(ParamListGet("unused"), "x");
}

TEST_F(Install, FormsWithNoParametersStopWithMessage330)
{
    // With no parameters the walk stops on the first page, device_name, and shows the
    // missing-flags message tagged "MFOT".
    EXPECT_EQ(walk(MODE_MKVNTDEV, {}), -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, missing("mkvntdev"));
    EXPECT_EQ(shownMessages()[0].tag, "MFOT");
    EXPECT_EQ(currentName(), "device_name");
}

TEST_F(Install, ARefusedValueEndsTheWalk)
{
    // '/' is not among device_name's extra characters "_-", so "a/b" is refused before
    // transport_type is reached. In the second walk, "parallel" is not a value of any
    // transport_type item.
    EXPECT_EQ(walk(MODE_MKVNTDEV, {{"device_name", "a/b"}, {"transport_type", "serial"}}), -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, formatted(msg::GENBadChar, '/', "a/b", "device_name"));

    EXPECT_EQ(walk(MODE_MKVNTDEV, {{"device_name", "lp2"}, {"transport_type", "parallel"}}), -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text,
              formatted(msg::GENNotValidChoice, "parallel", "transport_type"));
}

TEST_F(Install, ANextNameThatLeadsNowhereStopsWithMessage330)
{
    // The "nowhere" item leads to no_such_page, which is not defined. The walk reports missing
    // flags instead of a separate unknown-page error.
    EXPECT_EQ(walk(MODE_MKVNTDEV,
                   {{"device_name", "lp1"}, {"transport_type", "nowhere"}, {"extra", "1"}}),
              -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, missing("mkvntdev"));
}

TEST_F(Install, QueueFormsThatGoRoundInACircleStop)
{
    // Swaps in the circular tree. loop_page and mkvntprtTopNode name each other as next, so the
    // walk must detect the repeat and return -1 instead of cycling forever.
    TearDown();
    SetUpEngine(kCircle);
    EXPECT_EQ(walk(MODE_MKVNTQUE, {{"queue_name", "q1"}, {"never_asked", "1"}}), -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, missing("mkvntque"));
}

TEST_F(Install, TheQueueFormStopsAtInstallQueue)
{
    // The walk stops on the queue menu itself, and both of its items are filled there.
    EXPECT_EQ(walk(MODE_MKVNTQUE, {{"queue_name", "q1"}, {"aliases_list", "a,b"}}), 0);
    EXPECT_EQ(currentName(), "mkvntprtTopNode");
    EXPECT_STREQ(getNodeValue(currentNode(), "aliases_list"), "a,b");
}

TEST_F(Install, ChangingAQueueFillsTheSavedStack)
{
    // A text row named queue_name stands in as the page the change starts from. The walk leaves it
    // alone at index 0 and fills the saved stack instead, and it sets the validator operation to
    // the change mode.
    NodePtr* list = create_node_ptr(TEXT_ROW, create_text_row("Queues", nullptr, ""), "queue_name");
    pushNode(list);
    EXPECT_EQ(walk(MODE_CHVNTQUE, {{"queue_name", "q1"}}), 0);
    EXPECT_EQ(pathIndex(), 0);
    EXPECT_EQ(currentName(), "queue_name");
    EXPECT_EQ(savedPathIndex(), 0);
    EXPECT_STREQ(getNodeValue(savedPath(), "queue_name"), "q1");
    EXPECT_EQ(validatorOperation(), MODE_CHVNTQUE);
}

TEST_F(Install, TheBootpFormStopsAtItsEntry)
{
    // All three BOOTP fields pass their checks, so the walk stops on mkbootp() with the values in
    // place.
    EXPECT_EQ(walk(MODE_MKBOOTP, {{"network_host", "printer1"},
                                  {"bootp_hwaddr", "00a0c9123456"},
                                  {"bootp_gateway", "10.0.0.1"}}),
              0);
    EXPECT_EQ(currentName(), "mkbootp()");
    EXPECT_STREQ(getNodeValue(currentNode(), "bootp_hwaddr"), "00a0c9123456");

    // Eleven hex digits against the twelve accepted above: valid_hardware_addr() refuses the value
    // and the message quotes it.
    EXPECT_EQ(walk(MODE_MKBOOTP, {{"bootp_hwaddr", "00a0c912345"}}), -1);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, formatted(msg::GENInvalidHardwareAddr, "00a0c912345"));
}

}  // namespace
