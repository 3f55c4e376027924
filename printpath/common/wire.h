// Bytes on the wire to a Halvern print server: the port header that opens a
// data connection, the NPA job packets of the job sender, and the
// intervention-required messages with their acknowledgement.
//
// Port header (numbers big-endian):
//   0  2  number of bytes after offset 3 (total length - 4)
//   2  2  00 08
//   4  1  print-server port as an ASCII digit ('0' + n)
//   5  1  00
//   6  1  11 (job sender) / 01 (pseudo-terminal device)
//   7  1  00
//   8     submitting host, job name, user, printer name, each NUL-terminated
//         (user and printer " " when empty)
//         job sender: tracking server's IPv4 address (4), 23 8A (port 9098), 00
//         device:     FF FF FF FF FF FF 00
//
// NPA job packets (lengths big-endian, counted from the flags byte):
//   start job      A5 00 06 50 05 00 00 80 00
//   start reply    A5 00 06 <flags> 05 <sub> <x> <id:2>: flags 0x80 marks an
//                  error (the print server refused the job), the command is
//                  the start job's 05; job id in bytes 7 and 8
//   name job       A5 <L+6:2> 50 E0 02 <id:2> <L:1> "HT:"a";UR:"u";JN:"j";QU:"q";"
//   data           A5 <n+2:2> 20 00 <n bytes>, 1 <= n <= 1019
//   end of data    A5 00 02 00 00
//   end of job     A5 00 06 40 05 01 00 <id:2>
//
// Intervention-required message: length N (counts itself, 2..127), code,
// N-2 further bytes; acknowledged with the same bytes, byte 2 set to FF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/uio.h>
#include <vector>

namespace printpath {

using Bytes = std::vector<uint8_t>;

constexpr size_t kNpaDataMax = 1019;
constexpr size_t kNpaDataHeader = 5;
constexpr size_t kNpaStartReplySize = 9;
constexpr size_t kNameJobTextMax = 239;

struct PortHeaderFields {
    int port = 1;
    std::string host;     // submitting host
    std::string job;      // job name
    std::string user;     // " " when empty
    std::string printer;  // " " when empty
};

// Header of the job sender, with the tracking server's address in network order.
Bytes port_header_netsend(const PortHeaderFields& f, uint32_t tracking_addr_be);
// Header of the pseudo-terminal device.
Bytes port_header_netpty(const PortHeaderFields& f);

Bytes npa_start_job();
Bytes npa_name_job(unsigned job_id, const std::string& tracking_addr, const std::string& user,
                   const std::string& job, const std::string& printer);
// The name-job text, its values kept to kNameJobTextMax bytes together.
std::string npa_name_text(const std::string& tracking_addr, std::string user, std::string job,
                          std::string printer);
// Job data framed in NPA data packets without being copied: packets of
// kNpaDataMax bytes, the last one shorter; each packet is its header, built
// here, and its piece of the caller's data, which must stay in place until
// the packets are written.
class NpaDataFrames {
public:
    // Wire bytes of a packet of kNpaDataMax data bytes.
    static constexpr size_t kPacketSize = kNpaDataHeader + kNpaDataMax;

    NpaDataFrames() = default;
    NpaDataFrames(const uint8_t* data, size_t n);
    // Wire bytes of all the packets.
    size_t size() const { return size_; }
    // Fills at most max iovecs with the wire bytes from off on, for one
    // gathering write; the count filled (0 at or past the end).
    int gather(size_t off, struct iovec* iov, int max) const;

private:
    const uint8_t* data_ = nullptr;
    size_t n_ = 0;
    size_t size_ = 0;
    uint8_t last_[kNpaDataHeader] = {};  // header of the last packet
};
// The header of a data packet around n (1..1019) bytes.
void npa_data_header(uint8_t (&out)[kNpaDataHeader], size_t n);
Bytes npa_end_of_data();
Bytes npa_end_of_job(unsigned job_id);
unsigned npa_start_reply_job_id(const uint8_t* reply);

// What the first n bytes read after a start job say: more are needed, the
// job was accepted (all 9 bytes of a reply are in hand), the print server
// refused it (an error reply), or they are no start-job reply at all.
enum class StartReply { Incomplete, Accepted, Refused, NotAReply };
StartReply npa_start_reply_check(const uint8_t* reply, size_t n);

// Text of an intervention-required code.
const char* ir_code_text(int code);
// The acknowledgement of an IR message.
Bytes ir_acknowledgement(const uint8_t* msg, size_t len);

}  // namespace printpath
