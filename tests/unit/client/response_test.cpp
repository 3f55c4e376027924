// Reply decoding: delivery forms, error replies, success codes, printer
// entries, panels, raw data, old status and status reports, with the
// length checks of every decoder.
#include <cstdlib>
#include <functional>
#include <string>

#include "client_fixture.h"
#include "client/status_report.h"
#include "client/trace.h"

namespace {

// Runs process_response over a reply of the given pair, flags and data and
// hands the ReturnInfo (or the undecoded entry) to check().
struct Delivery {
    // called records that process_response invoked the callback at all; undecoded and null_reply
    // mark the two forms that carry no ReturnInfo, so a test can tell which of the three forms a
    // command and flags pair produced.
    bool called = false;
    bool undecoded = false;
    bool null_reply = false;
    ReturnInfo info{};
    // Copied into a std::string inside the callback, so the text can be compared after deliver has
    // returned without reading through the pointer kept in info.
    std::string error_text;
    // Optional. Checks that read through pointers in the reply, such as names and lists, run here
    // inside the callback rather than on the copy in info after deliver returns.
    std::function<void(const ReturnInfo&)> check;
};
// The Delivery being filled. capture gets only the reply and a user value, so deliver points this
// at its local before process_response and clears it afterwards; one delivery can be in progress
// at a time.
Delivery* current = nullptr;

// Callback given to process_response. A null reply and a zero user value are the two forms without
// a decoded ReturnInfo, and both are recorded and left unread; anything else is read as a
// ReturnInfo.
void capture(void* reply, intptr_t user)
{
    current->called = true;
    if (reply == nullptr) {
        current->null_reply = true;
        return;
    }
    if (user == 0) {
        current->undecoded = true;
        return;
    }
    // The cast is only valid for the decoded form, which is why both early returns above come
    // first.
    const ReturnInfo* info = (const ReturnInfo*)reply;
    current->info = *info;
    // Only error replies carry text, and a null text pointer leaves error_text empty instead of
    // building a string from null.
    if (info->type == QV_ERROR && info->error.text.bytes())
        current->error_text = info->error.text.bytes();
    if (current->check)
        current->check(*info);
}

// Builds an ActiveEntry for a reply and runs it through process_response. flags defaults to 0,
// meaning no error flag, and check runs inside the callback.
Delivery deliver(uint8_t command, uint8_t sub, const Bytes& data, uint16_t flags = 0,
                 std::function<void(const ReturnInfo&)> check = nullptr)
{
    Delivery d;
    d.check = check;
    current = &d;
    ActiveEntry e{};
    e.command = command;
    e.sub_command = sub;
    e.flags = flags;
    e.callback = capture;
    // A nonzero value, unlike the zero that capture takes as the undecoded form.
    e.user_data = 77;
    // Ident 9 matches the kept session that UnregisterSuccessRemovesTheKeptSession adds, so a
    // success reply can find and remove it.
    e.cli_ident = 9;
    DataBlock block{};
    // The spare byte means an empty reply still gets a non-zero-size allocation for block.data.
    unsigned char* copy = (unsigned char*)std::malloc(data.size() + 1);
    std::copy(data.begin(), data.end(), copy);
    block.data = copy;
    block.length = (uint32_t)data.size();
    e.data = &block;
    // The callback, and any check, has run by the time this returns, so the copy can be freed
    // next.
    process_response(&e);
    std::free(copy);
    // Cleared so that a later callback through capture without deliver reaches a null pointer
    // instead of this finished local.
    current = nullptr;
    return d;
}

// Length-prefixed string as the decoders read it: a length byte, the characters, then a zero byte
// from the vector's fill. str("abc") is {3, 'a', 'b', 'c', 0}, five bytes.
Bytes str(const std::string& s)
{
    Bytes b(s.size() + 2, 0);
    b[0] = (unsigned char)s.size();
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// Takes a by value, so chains such as u16(3) + str("x") build a reply left to right without
// changing their operands.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Big-endian. u16(0x0141) is {0x01, 0x41}, and u32(4096) is u16(0) + u16(4096), that is {0, 0,
// 0x10, 0}.
Bytes u16(unsigned v) { return {(unsigned char)(v >> 8), (unsigned char)v}; }
Bytes u32(uint32_t v) { return u16(v >> 16) + u16(v & 0xFFFF); }

TEST(Response, DeliveryFormsAndSuccessCodes)
{
    // 1/9 with the error flag, 6/7 and 6/3 reach capture undecoded; 1/1 with no data reaches it
    // with a null reply.
    EXPECT_TRUE(deliver(1, 9, {0, 0}, QV_FLAG_ERROR).undecoded);
    EXPECT_TRUE(deliver(6, 7, {}).undecoded);
    EXPECT_TRUE(deliver(6, 3, {'v', 0}).undecoded);
    EXPECT_TRUE(deliver(1, 1, {}).null_reply);
    // Error reply: a 16-bit code, 7 here, then a length-prefixed text.
    Delivery e = deliver(6, 6, u16(7) + str("abc"), QV_FLAG_ERROR);
    EXPECT_EQ(e.info.type, QV_ERROR);
    EXPECT_EQ(e.info.error.code, 7);
    EXPECT_EQ(e.error_text, "abc");
    // An error reply too short for its text still ends as an error.
    e = deliver(2, 1, {0}, QV_FLAG_ERROR);
    EXPECT_EQ(e.info.type, QV_ERROR);
    EXPECT_EQ(e.error_text, "Malformed reply");

    // An empty reply to each pair below decodes to the listed type; success_code is compared only
    // for QV_SUCCESS rows.
    struct Case {
        uint8_t command, sub;
        uint16_t type, code;
    } cases[] = {
        {1, 4, QV_SUCCESS, 1}, {2, 2, QV_SUCCESS, 2}, {2, 3, QV_SUCCESS, 3}, {2, 6, QV_SUCCESS, 4},
        {2, 5, QV_SUCCESS, 5}, {4, 241, QV_SUCCESS, 6}, {4, 2, QV_SUCCESS, 7}, {4, 4, QV_SUCCESS, 8},
        {5, 241, QV_SUCCESS, 9}, {5, 1, QV_SUCCESS, 10}, {6, 2, QV_SUCCESS, 11},
        {3, 6, QV_SUCCESS, 12}, {1, 10, QV_SUCCESS, 13}, {7, 1, QV_SUCCESS, 14},
        {8, 1, QV_SUCCESS, 15}, {6, 5, QV_OTHER, 0}, {1, 3, QV_OTHER, 0}, {4, 1, QV_OTHER, 0},
        {9, 9, QV_OTHER, 0},
    };
    for (const Case& c : cases) {
        Delivery d = deliver(c.command, c.sub, {});
        EXPECT_EQ(d.info.type, c.type) << (int)c.command << "/" << (int)c.sub;
        if (c.type == QV_SUCCESS)
            EXPECT_EQ(d.info.success_code, c.code) << (int)c.command << "/" << (int)c.sub;
    }
}

TEST(Response, UnregisterSuccessRemovesTheKeptSession)
{
    qv_close();
    add_session(9, QV_SESSION_KEEP, capture, 1);
    // Without force, removing a kept session still returns 1 but leaves the entry, as the count of
    // 1 shows.
    EXPECT_EQ(remove_session(9, 0), 1);
    EXPECT_EQ(session_count(), 1);
    // The success reply for 2/5 on cli_ident 9 takes the kept session out.
    deliver(2, 5, {});
    EXPECT_EQ(session_count(), 0);
    add_session(9, QV_SESSION_KEEP, capture, 1);
    // The success reply for 3/6 removes a newly kept session the same way.
    deliver(3, 6, {});
    EXPECT_EQ(session_count(), 0);
    qv_close();
}

// Head of a printer entry ending with the 16-bit length of the general information. Byte 5 is the
// port character '1'. The other fields are the name, read community, model 12, features 0x0141 and
// write community that PrinterEntry checks.
Bytes entry_head(uint16_t g_length)
{
    return Bytes{1, 10, 0, 0, 7, '1'} + str("lp1") + str("desk") + str("public") + u16(12) +
           u16(4) + u16(0x0141) + str("private") + u16(g_length);
}

TEST(Response, PrinterEntry)
{
    // No general information: lists that follow are not read.
    Delivery d = deliver(1, 8, entry_head(0) + Bytes{0xFF, 0xFF}, 0, [](const ReturnInfo& r) {
        EXPECT_EQ(std::string(r.printer_entry.name.bytes()), "lp1");
        EXPECT_EQ(std::string(r.printer_entry.community.bytes()), "public");
        EXPECT_EQ(std::string(r.printer_entry.community_write.bytes()), "private");
        EXPECT_EQ(r.printer_entry.printer_model, 12);
        EXPECT_EQ(r.printer_entry.features, 0x0141);
        EXPECT_EQ(r.printer_entry.address.port_char, '1');
        EXPECT_EQ(r.printer_entry.general, nullptr);
    });
    EXPECT_EQ(d.info.type, QV_PRINTER_ENTRY);

    // General information covering exactly its fixed part: 255, 255.
    Bytes g = Bytes{1, 0} + u32(4096) + str("n") + str("r1") + str("s9");
    // Five lists, each with a body length of 0, so no list is built and inputs stays null.
    Bytes lists = u16(0) + u16(0) + u16(0) + u16(0) + u16(0);
    d = deliver(1, 8, entry_head((uint16_t)g.size()) + g + lists, 0, [](const ReturnInfo& r) {
        const PrinterGeneralInfo* gi = r.printer_entry.general;
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->color, 1);
        EXPECT_EQ(gi->memory, 4096u);
        EXPECT_EQ(gi->extra1, 255);
        EXPECT_EQ(gi->extra2, 255);
        EXPECT_EQ(std::string(gi->serial_number.bytes()), "s9");
        EXPECT_EQ(gi->inputs, nullptr);
    });
    EXPECT_EQ(d.info.type, QV_PRINTER_ENTRY);

    // Lists; an input entry whose length E exceeds its body: the next
    // entry starts E bytes after E.
    Bytes input1 = Bytes{9, 1, 9, 9} + u16(250) + str("Tray 1") + Bytes{3} + Bytes{0xEE, 0xEE};
    Bytes input2 = Bytes{9, 2, 9, 9} + u16(500) + str("Tray 2") + Bytes{4};
    // A list body is a count byte, then entries that each carry a 16-bit length. The whole body is
    // prefixed by its own 16-bit length where all is assembled.
    Bytes inputs_body = Bytes{2} + u16((unsigned)input1.size()) + input1 +
                        u16((unsigned)input2.size()) + input2;
    Bytes output = u16(100) + str("Top") + Bytes{1};
    Bytes outputs_body = Bytes{1} + u16((unsigned)output.size()) + output;
    Bytes option = str("Duplexer");
    Bytes options_body = Bytes{1} + u16((unsigned)option.size()) + option;
    Bytes supply = Bytes{1, 2} + str("Toner");
    Bytes supplies_body = Bytes{1} + u16((unsigned)supply.size()) + supply;
    Bytes head = Bytes{7, 1} + str("left");
    Bytes heads_body = Bytes{1} + u16((unsigned)head.size()) + head;
    // Two bytes past the fixed part now supply extra1 = 5 and extra2 = 6.
    Bytes g2 = g + Bytes{5, 6};
    Bytes all = entry_head((uint16_t)g2.size()) + g2 + u16((unsigned)inputs_body.size()) +
                inputs_body + u16((unsigned)outputs_body.size()) + outputs_body +
                u16((unsigned)options_body.size()) + options_body +
                u16((unsigned)supplies_body.size()) + supplies_body +
                u16((unsigned)heads_body.size()) + heads_body;
    d = deliver(1, 8, all, 0, [](const ReturnInfo& r) {
        const PrinterGeneralInfo* gi = r.printer_entry.general;
        ASSERT_NE(gi, nullptr);
        EXPECT_EQ(gi->extra1, 5);
        EXPECT_EQ(gi->extra2, 6);
        ASSERT_NE(gi->inputs, nullptr);
        ASSERT_EQ(gi->inputs->count, 2);
        EXPECT_EQ(std::string(gi->inputs->entries[1]->name.bytes()), "Tray 2");
        EXPECT_EQ(gi->inputs->entries[1]->capacity, 500);
        EXPECT_EQ(gi->inputs->entries[0]->head[1], 1);
        ASSERT_NE(gi->outputs, nullptr);
        EXPECT_EQ(gi->outputs->entries[0]->number, 1);
        EXPECT_EQ(std::string(gi->options->entries[0].bytes()), "Duplexer");
        EXPECT_EQ(std::string(gi->supplies->entries[0]->text.bytes()), "Toner");
        EXPECT_EQ(gi->print_heads->entries[0]->id, 7);
    });
    EXPECT_EQ(d.info.type, QV_PRINTER_ENTRY);

    // Every cut of the data ends as an error reply, never a read past it.
    for (size_t n = 0; n < all.size(); ++n) {
        Bytes cut(all.begin(), all.begin() + (long)n);
        Delivery c = deliver(1, 8, cut);
        EXPECT_EQ(c.info.type, QV_ERROR) << n;
    }
    // A bad address kind or port character is refused.
    Bytes bad = entry_head(0);
    // Byte 5 holds the port character '1'; '3' is refused.
    bad[5] = '3';
    EXPECT_EQ(deliver(1, 8, bad).info.type, QV_ERROR);
}

TEST(Response, CurrentPanel)
{
    // Screen format, flag 1: 32 characters, no attributes.
    Bytes screen(32, 'x');
    // Rows 2 and columns 16 require 2 x 16 = 32 screen bytes; the flag byte after them is 1.
    Delivery d = deliver(2, 7, u16(0) + u16(0) + u16(2) + u16(16) + screen + Bytes{1}, 0,
                         [](const ReturnInfo& r) {
                             ASSERT_NE(r.panel.screen.bytes(), nullptr);
                             EXPECT_EQ(std::string(r.panel.screen.bytes()), std::string(32, 'x'));
                             EXPECT_EQ(r.panel.attributes, nullptr);
                         });
    EXPECT_EQ(d.info.type, QV_OP_PANEL);
    // Flag 0: attributes are the rest.
    deliver(2, 7, u16(0) + u16(0) + u16(2) + u16(16) + screen + Bytes{0, 7, 8}, 0,
            [](const ReturnInfo& r) {
                ASSERT_NE(r.panel.attributes, nullptr);
                EXPECT_EQ(r.panel.attributes_length, 2u);
                EXPECT_EQ(r.panel.attributes[1], 8);
            });
    // A screen shorter than rows x cols is refused.
    EXPECT_EQ(deliver(2, 7, u16(0) + u16(0) + u16(2) + u16(16) + Bytes(10, 'x')).info.type, QV_ERROR);
    // Line format: one line of five characters, LED states.
    Bytes line = u16(100) + u16(0) + u16(2) + u16(16) + u16(1) + str("READY") + u16(4) + u16(3) +
                 u32(0) + u32(5) + u32(5) + u32(5) + u32(5) + u32(0);
    d = deliver(2, 7, line, 0, [](const ReturnInfo& r) {
        ASSERT_NE(r.panel.screen.bytes(), nullptr);
        EXPECT_EQ(std::string(r.panel.screen.bytes()), "READY" + std::string(27, ' '));
        EXPECT_EQ(r.panel.lock_state, 4);
        ASSERT_NE(r.panel.attributes, nullptr);
        EXPECT_EQ(r.panel.attributes[0], 3);
        EXPECT_EQ(r.panel.attributes[1], 1);
        EXPECT_EQ(r.panel.attributes[2], 2);
        EXPECT_EQ(r.panel.attributes[3], 0);
    });
    EXPECT_EQ(d.info.type, QV_OP_PANEL);
    // More than 50 LEDs count as none; long lines and extra lines are cut.
    Bytes many = u16(100) + u16(0) + u16(1) + u16(4) + u16(2) + str("ABCDEFGH") + str("ZZ") +
                 u16(3) + u16(60);
    deliver(2, 7, many, 0, [](const ReturnInfo& r) {
        EXPECT_EQ(std::string(r.panel.screen.bytes()), "ABCD");
        EXPECT_EQ(r.panel.attributes, nullptr);
    });
    // A large panel in the line format is composed whole.
    Bytes big = u16(100) + u16(0) + u16(20) + u16(40) + u16(20);
    for (int i = 0; i < 20; ++i)
        big = big + str(std::string(40, (char)('a' + i)));
    big = big + u16(0) + u16(0);
    deliver(2, 7, big, 0, [](const ReturnInfo& r) {
        ASSERT_NE(r.panel.screen.bytes(), nullptr);
        EXPECT_EQ(std::string(r.panel.screen.bytes()).size(), 800u);
        EXPECT_EQ(r.panel.screen.bytes()[799], 't');
    });
}

TEST(Response, RawDataAndOldStatus)
{
    // 4/3 reads a 16-bit length, 3 here, then that many bytes; a length of 9 with one byte present
    // is an error. 5/3 takes all of its data as raw, with no prefix.
    Delivery d = deliver(4, 3, {0, 3, 'A', 'B', 'C'}, 0, [](const ReturnInfo& r) {
        EXPECT_EQ(r.raw.length, 3);
        EXPECT_EQ(std::string((const char*)r.raw.data, 3), "ABC");
    });
    EXPECT_EQ(d.info.type, QV_RAW_DATA);
    EXPECT_EQ(deliver(4, 3, {0, 9, 'A'}).info.type, QV_ERROR);
    d = deliver(5, 3, {1, 2, 3});
    EXPECT_EQ(d.info.type, QV_RAW_DATA);
    EXPECT_EQ(d.info.raw.length, 3);
    // Old status needs four bytes, and second is the word in bytes 2 and 3, here 2; two bytes are
    // too short.
    d = deliver(3, 1, {0, 1, 0, 2});
    EXPECT_EQ(d.info.type, QV_OLD_STATUS);
    EXPECT_EQ(d.info.old_status.second, 2);
    EXPECT_EQ(deliver(3, 1, {0, 1}).info.type, QV_ERROR);
}

// --- status reports ---

int decode(const Bytes& data, StatusReport* r)
{
    // Returns 0 when decoded, -1 when the data ends early and -2 for a block report with no
    // blocks, as the cases below show.
    return decode_status_report(data.data(), data.size(), r);
}

TEST(StatusReport, KindsAndBodies)
{
    StatusReport r;
    // Byte 0 is the kind. Flag word 0x1000 gives PRINTER_DOWN and 0x0800 gives PRINTER_CHANGED.
    // Kinds 1 and 255 read a 16-bit code after the flags, and kind 9 decodes even with trailing
    // bytes.
    ASSERT_EQ(decode({0, 0x10, 0x00}, &r), 0);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.event, PRINTER_DOWN);
    ASSERT_EQ(decode({1, 0x08, 0x00, 0, 44}, &r), 0);
    EXPECT_EQ(r.event, PRINTER_CHANGED);
    EXPECT_EQ(r.code, 44);
    ASSERT_EQ(decode({255, 0, 0, 0, 3}, &r), 0);
    EXPECT_EQ(r.code, 3);
    ASSERT_EQ(decode({9, 0, 0, 1, 2, 3}, &r), 0);
    EXPECT_EQ(r.kind, 9);

    // Blocks come out in reverse; value kinds 1, 4 and 9.
    Bytes blocks = Bytes{2, 0, 0} + u16(3) + Bytes{5, 1, 2, 1, 1, 7} +
                   Bytes{6, 3, 9, 255, 4} + str("abc") + Bytes{7, 8, 1, 2, 9};
    ASSERT_EQ(decode(blocks, &r), 0);
    ASSERT_NE(r.blocks, nullptr);
    EXPECT_EQ(r.blocks->area, 7);
    EXPECT_EQ(r.blocks->value_kind, 9);
    EXPECT_EQ(r.blocks->next->area, 6);
    EXPECT_EQ(std::string(r.blocks->next->text.bytes()), "abc");
    EXPECT_EQ(r.blocks->next->value, 0u);
    EXPECT_EQ(r.blocks->next->next->value, 7u);
    EXPECT_EQ(r.blocks->next->next->next, nullptr);
    free_status_report(&r);

    // No blocks: -2; cut data: -1.
    EXPECT_EQ(decode(Bytes{3, 0, 0} + u16(0), &r), -2);
    for (size_t n = 0; n < blocks.size(); ++n)
        EXPECT_EQ(decode(Bytes(blocks.begin(), blocks.begin() + (long)n), &r), -1) << n;

    // Escape alerts: groups 6, 1, 8 for two alerts; group 9 takes 4 bytes.
    Bytes escape = Bytes{4, 0, 0} + u16(4) + u16(2) + u16(6) + u16(2) + u32(808) + u32(3) +
                   u16(9) + u16(5) + u16(1) + u16(2) + u32(4) + u32(1) + u16(8) + u16(2) +
                   str("tray empty") + str("");
    // The second alert's empty string leaves its description null rather than empty.
    ASSERT_EQ(decode(escape, &r), 0);
    ASSERT_NE(r.alerts, nullptr);
    EXPECT_EQ(r.alerts->alert_code, 808u);
    EXPECT_EQ(r.alerts->severity_level, 4u);
    EXPECT_EQ(std::string(r.alerts->description.bytes()), "tray empty");
    EXPECT_EQ(r.alerts->next->alert_code, 3u);
    EXPECT_EQ(r.alerts->next->description.bytes(), nullptr);
    EXPECT_EQ(r.alerts->next->group, 0u);
    free_status_report(&r);
    ASSERT_EQ(decode(Bytes{4, 0, 0} + u16(0) + u16(0), &r), 0);
    EXPECT_EQ(r.alerts, nullptr);
    // More values than alerts are read and not kept.
    ASSERT_EQ(decode(Bytes{4, 0, 0} + u16(1) + u16(1) + u16(6) + u16(2) + u32(1) + u32(2), &r), 0);
    EXPECT_EQ(r.alerts->alert_code, 1u);
    free_status_report(&r);
    // Every prefix that still holds the kind and flag bytes but ends before the last text gives
    // -1.
    for (size_t n = 3; n < escape.size(); ++n)
        EXPECT_EQ(decode(Bytes(escape.begin(), escape.begin() + (long)n), &r), -1) << n;
}

TEST(StatusReport, DeliveredAsTypeTwentyFourOrError)
{
    // 3/4 passes a decoded report on as QV_STATUS_CODE. Kind 2 with no blocks, or with a block cut
    // short, becomes an error reply instead.
    Delivery d = deliver(3, 4, {1, 0, 0, 0, 5}, 0, [](const ReturnInfo& r) {
        EXPECT_EQ(r.status.kind, 1);
        EXPECT_EQ(r.status.code, 5);
    });
    EXPECT_EQ(d.info.type, QV_STATUS_CODE);
    EXPECT_EQ(deliver(3, 4, Bytes{2, 0, 0, 0, 0}).info.type, QV_ERROR);
    EXPECT_EQ(deliver(3, 4, Bytes{2, 0, 0, 0, 1, 5}).info.type, QV_ERROR);

    // A report without blocks is traced with its raw bytes before the
    // empty-report notice; with another trace bit only the notice appears.
    std::string out = traced(TRACE_STATUS, [] { deliver(3, 4, Bytes{3, 0, 0, 0, 0}); });
    EXPECT_EQ(out.rfind("| process_response: CURRENT STATUS received:\n"
                        "| Raw NPA informational status packet : \n|\n",
                        0),
              0u)
        << out;
    size_t notice = out.find("| Ooops !! block size of zero - ignoring\n|\n");
    ASSERT_NE(notice, std::string::npos) << out;
    EXPECT_EQ(out.find("| Ooops", notice + 1), std::string::npos) << out;
    // Under TRACE_ENTRIES the whole output is the notice.
    EXPECT_EQ(traced(TRACE_ENTRIES, [] { deliver(3, 4, Bytes{3, 0, 0, 0, 0}); }),
              "| Ooops !! block size of zero - ignoring\n|\n");
}

}  // namespace
