// Encoders of the port header, the NPA job packets and the IR
// acknowledgement (layouts in wire.h).
#include "printpath/common/wire.h"

#include <algorithm>

namespace printpath {

namespace {

void put16(Bytes& b, unsigned v)
{
    // Big-endian, low 16 bits only: 0x1234 gives 12 34.
    b.push_back((uint8_t)((v >> 8) & 0xff));
    b.push_back((uint8_t)(v & 0xff));
}

void put_cstr(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

Bytes header_start(const PortHeaderFields& f, uint8_t kind)
{
    // The first two bytes are placeholders that set_length fills last. The port becomes an ASCII
    // digit, so port 1 gives '1'.
    Bytes b = {0, 0, 0x00, 0x08, (uint8_t)('0' + f.port), 0x00, kind, 0x00};
    put_cstr(b, f.host);
    put_cstr(b, f.job);
    // Only user and printer get " " when empty; host and job are written as given.
    put_cstr(b, f.user.empty() ? " " : f.user);
    put_cstr(b, f.printer.empty() ? " " : f.printer);
    return b;
}

void set_length(Bytes& b)
{
    // The length counts the bytes after offset 3, so a 40-byte header gets 00 24.
    size_t n = b.size() - 4;
    b[0] = (uint8_t)((n >> 8) & 0xff);
    b[1] = (uint8_t)(n & 0xff);
}

// A value inside the name-job text may not hold the field separator or
// control characters: they would change what the print server reads.
std::string field_value(const std::string& s)
{
    // For example, "a;b\n" becomes "a_b_".
    std::string out = s;
    for (auto& c : out)
        if (c == ';' || (unsigned char)c < 0x20 || c == 0x7f)
            c = '_';
    return out;
}

}  // namespace

Bytes port_header_netsend(const PortHeaderFields& f, uint32_t tracking_addr_be)
{
    Bytes b = header_start(f, 0x11);
    // The address is already in network order and is copied byte by byte as it lies in memory.
    const uint8_t* a = (const uint8_t*)&tracking_addr_be;
    b.insert(b.end(), a, a + 4);
    b.push_back(0x23);
    b.push_back(0x8a);
    b.push_back(0x00);
    set_length(b);
    return b;
}

Bytes port_header_netpty(const PortHeaderFields& f)
{
    Bytes b = header_start(f, 0x01);
    for (int i = 0; i < 6; i++)
        b.push_back(0xff);
    b.push_back(0x00);
    set_length(b);
    return b;
}

Bytes npa_start_job()
{
    return {0xa5, 0x00, 0x06, 0x50, 0x05, 0x00, 0x00, 0x80, 0x00};
}

std::string npa_name_text(const std::string& tracking_addr, std::string user, std::string job,
                          std::string printer)
{
    std::string addr = field_value(tracking_addr);
    user = field_value(user);
    job = field_value(job);
    printer = field_value(printer);
    auto total = [&] {
        // The fixed text "HT:", ";UR:", ";JN:", ";QU:" and the final ";" add 16 bytes, leaving 223
        // for the values at kNameJobTextMax 239.
        return 3 + addr.size() + 4 + user.size() + 4 + job.size() + 4 + printer.size() + 1;
    };
    // Too long: shorten the longest value, one byte at a time, so that short
    // values stay whole.
    while (total() > kNameJobTextMax) {
        // On a tie job is cut first; user or printer is chosen only when strictly longer. For
        // example, job 200, user 30, printer 10 and address 15 total 271, so the job shrinks to
        // 168.
        std::string* longest = &job;
        if (user.size() > longest->size())
            longest = &user;
        if (printer.size() > longest->size())
            longest = &printer;
        // With user, job and printer empty, only the address can shrink. The 16 fixed bytes alone
        // are under the limit, so the loop ends before the address runs out.
        if (longest->empty()) {
            addr.pop_back();
            continue;
        }
        longest->pop_back();
    }
    return "HT:" + addr + ";UR:" + user + ";JN:" + job + ";QU:" + printer + ";";
}

Bytes npa_name_job(unsigned job_id, const std::string& tracking_addr, const std::string& user,
                   const std::string& job, const std::string& printer)
{
    std::string text = npa_name_text(tracking_addr, user, job, printer);
    Bytes b = {0xa5};
    // The length counts 50 E0 02, the two id bytes, the length byte and the text. The text stays
    // at most 239 bytes, so it fits the one-byte length.
    put16(b, (unsigned)text.size() + 6);
    b.push_back(0x50);
    b.push_back(0xe0);
    b.push_back(0x02);
    put16(b, job_id);
    b.push_back((uint8_t)text.size());
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

void npa_data_header(uint8_t (&out)[kNpaDataHeader], size_t n)
{
    out[0] = 0xa5;
    // n+2 counts the 20 00 bytes, so n 1019 gives 1021, written 03 FD.
    out[1] = (uint8_t)(((n + 2) >> 8) & 0xff);
    out[2] = (uint8_t)((n + 2) & 0xff);
    out[3] = 0x20;
    out[4] = 0x00;
}

namespace {

// The header of every packet but the last: the same bytes each time.
const uint8_t* full_packet_header()
{
    // Static, so the pointer stays valid in iovecs after the call returns.
    static const uint8_t h[kNpaDataHeader] = {0xa5, (uint8_t)((kNpaDataMax + 2) >> 8),
                                              (uint8_t)((kNpaDataMax + 2) & 0xff), 0x20, 0x00};
    return h;
}

}  // namespace

NpaDataFrames::NpaDataFrames(const uint8_t* data, size_t n) : data_(data), n_(n)
{
    // With no data, size_ stays 0 and gather fills nothing.
    if (n == 0)
        return;
    // Ceiling division: n 2500 gives 3 packets, 2515 wire bytes, and a last packet of 462 data
    // bytes.
    size_t packets = (n + kNpaDataMax - 1) / kNpaDataMax;
    size_ = n + packets * kNpaDataHeader;
    npa_data_header(last_, n - (packets - 1) * kNpaDataMax);
}

int NpaDataFrames::gather(size_t off, struct iovec* iov, int max) const
{
    int count = 0;
    while (off < size_ && count < max) {
        // Every packet starts at a multiple of kPacketSize (1024), so the offset alone locates
        // packet and position, the shorter last one included.
        size_t packet = off / kPacketSize;
        size_t within = off % kPacketSize;
        size_t data_at = packet * kNpaDataMax;
        size_t len = std::min(kNpaDataMax, n_ - data_at);
        // Inside a header, the rest of that header comes first. For example, off 1026 is packet 1,
        // within 2, giving header bytes 2 to 4 and then the data.
        if (within < kNpaDataHeader) {
            // The packet whose data reaches n_ is the last and uses last_.
            const uint8_t* h = data_at + len == n_ ? last_ : full_packet_header();
            iov[count++] = {(void*)(h + within), kNpaDataHeader - within};
            off += kNpaDataHeader - within;
            within = kNpaDataHeader;
            // When max is reached after a header, the next call resumes at that packet's data.
            if (count == max)
                break;
        }
        // Data bytes already written are skipped: off 1100 gives within 76 and skip 71.
        size_t skip = within - kNpaDataHeader;
        iov[count++] = {(void*)(data_ + data_at + skip), len - skip};
        off += len - skip;
    }
    return count;
}

Bytes npa_end_of_data()
{
    return {0xa5, 0x00, 0x02, 0x00, 0x00};
}

Bytes npa_end_of_job(unsigned job_id)
{
    // Length 6 counts 40 05 01 00 and the two id bytes.
    Bytes b = {0xa5, 0x00, 0x06, 0x40, 0x05, 0x01, 0x00};
    put16(b, job_id);
    return b;
}

unsigned npa_start_reply_job_id(const uint8_t* reply)
{
    // The reply must hold all 9 bytes; npa_start_reply_check returns Accepted only then.
    return ((unsigned)reply[7] << 8) | reply[8];
}

StartReply npa_start_reply_check(const uint8_t* reply, size_t n)
{
    constexpr uint8_t kJobControl = 0x05;
    constexpr uint8_t kErrorFlag = 0x80;
    // Each field is checked as soon as its bytes arrive, so a first byte other than A5 is rejected
    // with just one byte in hand.
    if (n >= 1 && reply[0] != 0xa5)
        return StartReply::NotAReply;
    // The length counts from the flags byte: at least flags and command.
    unsigned length = n >= 3 ? ((unsigned)reply[1] << 8) | reply[2] : 0;
    if (n >= 3 && length < 2)
        return StartReply::NotAReply;
    if (n < 5)
        return StartReply::Incomplete;
    if (reply[4] != kJobControl)
        return StartReply::NotAReply;
    // An error reply need not carry a job id: its flags settle it.
    if (reply[3] & kErrorFlag)
        return StartReply::Refused;
    // An accepted reply must give length 6 (9 - 3).
    if (length != kNpaStartReplySize - 3)
        return StartReply::NotAReply;
    return n >= kNpaStartReplySize ? StartReply::Accepted : StartReply::Incomplete;
}

const char* ir_code_text(int code)
{
    // Codes not listed give "Unknown Problem".
    switch (code) {
    case 0:
        return "Clear";
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 11: case 12: case 13: case 14: case 24: case 32:
        return "Service Printer";
    case 15: case 19: case 20: case 22: case 23: case 26: case 27: case 28: case 29:
    case 31: case 37:
        return "Job Error";
    case 16: case 39: case 40: case 41: case 42:
        return "Paper Jam";
    case 17:
        return "Change Paper";
    case 18:
        return "Output Full";
    case 21: case 25: case 30: case 38: case 64: case 65:
        return "Printer Error";
    case 33: case 34: case 35: case 36:
        return "Disk Failure";
    case 43:
        return "Load Paper";
    case 44:
        return "Toner Low";
    case 45: case 46:
        return "Cover Open";
    case 47:
        return "Off line";
    case 112:
        return "Busy";
    case 127:
        return "Port Timeout";
    default:
        return "Unknown Problem";
    }
}

Bytes ir_acknowledgement(const uint8_t* msg, size_t len)
{
    Bytes b(msg, msg + len);
    // A message of two bytes or fewer comes back unchanged.
    if (b.size() > 2)
        b[2] = 0xff;
    return b;
}

}  // namespace printpath
