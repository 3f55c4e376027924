// Port headers, NPA job packets, IR codes and acknowledgements.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/uio.h>

#include <algorithm>

#include "printpath/common/wire.h"

using namespace printpath;

namespace {

// Each pair of hex digits becomes one byte, and blanks only separate groups, so "a5 0006" gives
// the three bytes a5 00 06. An empty string gives no bytes, which the Incomplete case for an empty
// reply relies on.
Bytes hex(const char* h)
{
    Bytes b;
    for (const char* p = h; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        unsigned v;
        sscanf(p, "%2x", &v);
        b.push_back((uint8_t)v);
        p += 2;
    }
    return b;
}

// The bytes of the string without a terminating zero; the layouts below add each zero themselves
// as {0}.
Bytes str(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Joins the parts in the order given.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// The expected header is a two-byte big-endian length, 0008, the port as an ASCII digit, 00 11 00,
// then the body. Here the body is 6+4+2+3 bytes of zero-ended names plus 7 bytes of address, 238a
// and 00, so 22 bytes. That makes total 30, and the length field holds total minus 4, which is 26.
TEST(PortHeader, JobSenderLayout)
{
    PortHeaderFields f;
    f.port = 2;
    f.host = "hostA";
    f.job = "job";
    // An empty user is expected on the wire as a single blank, not as an empty name.
    f.user = "";
    f.printer = "lp";
    // inet_addr gives network byte order, so the address is expected as 0a 01 02 03 in that order.
    uint32_t addr = inet_addr("10.1.2.3");
    Bytes body = cat({str("hostA"), {0}, str("job"), {0}, str(" "), {0}, str("lp"), {0},
                      hex("0a010203 238a 00")});
    size_t total = 8 + body.size();
    Bytes want = cat({{(uint8_t)((total - 4) >> 8), (uint8_t)(total - 4)}, hex("0008"), str("2"),
                      hex("00 11 00"), body});
    EXPECT_EQ(port_header_netsend(f, addr), want);
}

// The length 0x0013 follows the same rule: 8 header bytes plus four two-byte names, six ff bytes
// and 00 make 23, and 23 minus 4 is 19. The empty printer name is also sent as a blank.
TEST(PortHeader, DeviceLayout)
{
    PortHeaderFields f;
    f.port = 1;
    f.host = " ";
    f.job = " ";
    f.user = "u";
    f.printer = "";
    Bytes want = cat({hex("0013 0008"), str("1"), hex("00 01 00"), str(" "), {0}, str(" "), {0},
                      str("u"), {0}, str(" "), {0}, hex("ffffffffffff 00")});
    EXPECT_EQ(port_header_netpty(f), want);
}

TEST(Npa, FixedPackets)
{
    // After a5, the two-byte length counts the bytes that follow it: six in the start packet and
    // two in the end-of-data packet.
    EXPECT_EQ(npa_start_job(), hex("a5 0006 50 05 00 00 80 00"));
    EXPECT_EQ(npa_end_of_data(), hex("a5 0002 00 00"));
    // The job id is carried big-endian in the last two bytes.
    EXPECT_EQ(npa_end_of_job(0x1234), hex("a5 0006 40 05 01 00 1234"));
    uint8_t reply[9] = {0xa5, 0, 6, 0x50, 0x05, 0, 0, 0x12, 0x34};
    // The job id is read from bytes 7 and 8 of a start reply.
    EXPECT_EQ(npa_start_reply_job_id(reply), 0x1234u);
}

TEST(Npa, StartReplyIsChecked)
{
    struct Case {
        const char* bytes;
        StartReply want;
    } cases[] = {
        {"a5 0006 50 05 00 00 1234", StartReply::Accepted},
        {"a5 0006 10 05 00 00 0000", StartReply::Accepted},
        // Pieces of a good reply: more is needed.
        {"", StartReply::Incomplete},
        {"a5", StartReply::Incomplete},
        {"a5 0006 50", StartReply::Incomplete},
        {"a5 0006 50 05 00 00 12", StartReply::Incomplete},
        // The error flag: refused, whatever the length.
        {"a5 0006 d0 05 00 00 0000", StartReply::Refused},
        {"a5 0002 80", StartReply::Incomplete},
        {"a5 0002 80 05", StartReply::Refused},
        {"a5 0006 8c 05", StartReply::Refused},
        // Anything else is no reply, as soon as that shows.
        {"48", StartReply::NotAReply},                             // "HTTP/1.1 400 ..."
        {"48 54 54 50 2f 31 2e 31 20", StartReply::NotAReply},
        {"a5 0001", StartReply::NotAReply},                        // no room for a command
        {"a5 0006 50 85 00 00 1234", StartReply::NotAReply},       // another command
        {"a5 0006 d0 01", StartReply::NotAReply},                  // an error of another command
        {"a5 0007 50 05 00 00 1234", StartReply::NotAReply},       // another length
        {"a5 0002 50 05", StartReply::NotAReply},
    };
    // Each reply is judged only on the bytes seen so far. A prefix of a good or refused reply
    // stays Incomplete, and the first byte that cannot fit gives NotAReply.
    for (const auto& c : cases) {
        Bytes b = hex(c.bytes);
        EXPECT_EQ(npa_start_reply_check(b.data(), b.size()), c.want) << c.bytes;
    }
}

TEST(Npa, NameJob)
{
    // The packet's length byte counts 50 e0 02, the two job-id bytes, the text-length byte and the
    // text. Here the text is 40 bytes, so the length byte is 46.
    Bytes b = npa_name_job(0x1234, "127.0.0.1", "ann", "report", "office");
    std::string text = "HT:127.0.0.1;UR:ann;JN:report;QU:office;";
    Bytes want = cat({{0xa5, 0, (uint8_t)(text.size() + 6), 0x50, 0xe0, 0x02, 0x12, 0x34,
                       (uint8_t)text.size()},
                      str(text)});
    EXPECT_EQ(b, want);
}

// A ';' in a field and a control character both become '_'. In both trimmed cases the text comes
// to 239 bytes. When user and job are both long they share the room, and the user keeps one byte
// more than the job.
TEST(Npa, NameJobTextStaysWithinLimitAndSeparatorsAreReplaced)
{
    struct Case {
        std::string user, job, printer;
        std::string want;
    } cases[] = {
        {"a;b", "j\x1b", "q", "HT:1.2.3.4;UR:a_b;JN:j_;QU:q;"},
        {"u", std::string(300, 'j'), "q", "HT:1.2.3.4;UR:u;JN:" + std::string(214, 'j') + ";QU:q;"},
        {std::string(200, 'u'), std::string(200, 'j'), "q",
         "HT:1.2.3.4;UR:" + std::string(108, 'u') + ";JN:" + std::string(107, 'j') + ";QU:q;"},
    };
    for (const auto& c : cases) {
        std::string t = npa_name_text("1.2.3.4", c.user, c.job, c.printer);
        EXPECT_EQ(t, c.want);
        EXPECT_LE(t.size(), kNameJobTextMax);
    }
}

namespace {

// The data packets of a job, written the plain way: one packet after the
// other, header byte by byte, then the data.
Bytes reference_packets(const Bytes& data)
{
    // Each packet is a5, the two-byte length n+2, 20 00 and then up to 1019 data bytes, so a full
    // packet is 1024 bytes on the wire. Empty data gives no packet at all.
    Bytes out;
    for (size_t i = 0; i < data.size(); i += 1019) {
        size_t n = std::min<size_t>(1019, data.size() - i);
        out.insert(out.end(), {0xa5, (uint8_t)((n + 2) >> 8), (uint8_t)(n + 2), 0x20, 0x00});
        out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    return out;
}

// The wire bytes of frames from off on, gathered max pieces at a time as
// writes that take everything would take them.
Bytes gathered(const NpaDataFrames& f, size_t off, int max)
{
    // Calls gather from off again and again, moving off past every piece taken, until it returns
    // no more pieces. With max set to 1 every header and data slice arrives as its own write.
    Bytes out;
    std::vector<struct iovec> iov(max);
    for (int n; (n = f.gather(off, iov.data(), max)) > 0;) {
        for (int i = 0; i < n; i++) {
            const uint8_t* p = (const uint8_t*)iov[i].iov_base;
            out.insert(out.end(), p, p + iov[i].iov_len);
            off += iov[i].iov_len;
        }
    }
    return out;
}

}  // namespace

// The framing in place gives the bytes of packets written one by one: for
// empty data, one byte, around a packet's size and around many packets,
// gathered from the start and from the middle of a header or of data.
TEST(Npa, DataFramesAreThePlainPacketsByteForByte)
{
    // The sizes lie on and beside multiples of 1019 data bytes. 1019, 2038 and 4076 are 1, 2 and 4
    // packets, 65216 is 64 packets and 130432 is 128 packets. Their neighbours add a short last
    // packet or leave one byte short.
    const size_t sizes[] = {0,    1,    2,    1018, 1019, 1020, 2037, 2038,
                            2039, 3000, 4076, 4077, 65216, 130431, 130432, 130433};
    for (size_t n : sizes) {
        Bytes data(n);
        for (size_t i = 0; i < n; i++)
            data[i] = (uint8_t)(i * 7 + i / 251);
        Bytes want = reference_packets(data);
        NpaDataFrames f(data.data(), data.size());
        // For example, 1020 data bytes make one full 1024-byte packet plus a 6-byte one, 1030
        // bytes in all.
        ASSERT_EQ(f.size(), want.size()) << n;
        for (int max : {1, 2, 3, 256}) {
            // Offset 3 lies inside the first header, 5 is the first data byte, and 1023 is the
            // last byte of the first packet. 1024 starts the second header and 1029 is its first
            // data byte. want.size() must gather nothing.
            for (size_t off : {(size_t)0, (size_t)3, (size_t)5, (size_t)1023, (size_t)1024,
                               (size_t)1029, want.size() / 2, want.size()}) {
                // For small data some fixed offsets lie past the end of the frames and are not
                // tried.
                if (off > want.size())
                    continue;
                EXPECT_EQ(gathered(f, off, max), Bytes(want.begin() + off, want.end()))
                    << n << " bytes from " << off << ", " << max << " pieces a write";
            }
        }
    }
}

TEST(Ir, CodeTexts)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {{0, "Clear"},           {1, "Service Printer"}, {14, "Service Printer"},
                 {24, "Service Printer"}, {32, "Service Printer"}, {15, "Job Error"},
                 {37, "Job Error"},       {16, "Paper Jam"},       {42, "Paper Jam"},
                 {17, "Change Paper"},    {18, "Output Full"},     {21, "Printer Error"},
                 {65, "Printer Error"},   {33, "Disk Failure"},    {43, "Load Paper"},
                 {44, "Toner Low"},       {46, "Cover Open"},      {47, "Off line"},
                 {112, "Busy"},           {127, "Port Timeout"},   {48, "Unknown Problem"},
                 {255, "Unknown Problem"}};
    // Several codes share one text, and codes outside the named ones, such as 48 and 255, give
    // "Unknown Problem".
    for (const auto& c : cases)
        EXPECT_STREQ(ir_code_text(c.code), c.text) << c.code;
}

TEST(Ir, Acknowledgement)
{
    // The acknowledgement is the message with its third byte set to ff and every other byte
    // copied.
    Bytes m = hex("05 2c 00 01 02");
    EXPECT_EQ(ir_acknowledgement(m.data(), m.size()), hex("05 2c ff 01 02"));
}
