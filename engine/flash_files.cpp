// Flash-file validators: the header, length and checksum checks of a print
// server's firmware file, and the one validator per print-server model.
//
// Layout of a flash file (offsets in bytes):
//   100  99 bytes   header text, ended by a zero byte inside the field
//   204   4 bytes   data length = the whole file's length
//   208   2 bytes   CRC-16/CCITT-FALSE of the data
//   214 .. length   data covered by the checksum, kinds 1 to 3
//   256 .. length   data covered by the checksum, kinds 4 to 8
// The two numbers are little-endian for kinds 1 to 3, big-endian for 4 to 8.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/validators.h"
#include "runtime/caller_file.h"
#include "runtime/nls.h"

namespace {

constexpr long kMinimumSize = 215;
// No print server's firmware comes near this; a larger file is not read.
constexpr long kMaximumSize = 64L << 20;
constexpr long kHeaderOffset = 100;
constexpr long kHeaderLength = 99;
constexpr long kLengthOffset = 204;
constexpr long kChecksumOffset = 208;
constexpr long kDataStartLittle = 214;
constexpr long kDataStartBig = 256;

// Header texts in the order they are tried, with their kinds.
struct FlashKind {
    int kind;
    const char* header;
};
const FlashKind kinds[] = {
    {1, "~|Vantrel~| Flash ROM Preprocessor File."},
    {2, "~|Vantrel~| Halvern JQ Flash ROM Preprocessor File"},
    {3, "~|Vantrel~| Halvern JQe Flash ROM Preprocessor File (compressed)"},
    {4, "~|Vantrel~| Halvern SH2 Flash ROM Preprocessor File"},
    {5, "~|Vantrel~| Halvern SH2 External Flash ROM Preprocessor File"},
    {8, "~|Vantrel~| Halvern sh3 External Flash ROM Preprocessor File"},
    {6, "~|Vantrel~| Halvern sh3 Flash ROM Preprocessor File"},
    {7, "~|Vantrel~| Halvern sh3 ZEMT Flash ROM Preprocessor File"},
};

// The message about a flash file, whose name the user typed.
void show(int message, const char* tag, const char* name)
{
    NLSShow(message, MESSAGE_INFO, tag, nullptr, OutsideText(name).terminal());
}

bool readAt(int fd, long offset, unsigned char* buffer, long n)
{
    return pread(fd, buffer, size_t(n), offset) == n;
}

unsigned long number(const unsigned char* bytes, int n, bool bigEndian)
{
    unsigned long value = 0;
    for (int i = 0; i < n; ++i)
        value |= (unsigned long)bytes[bigEndian ? n - 1 - i : i] << (8 * i);
    return value;
}

// The kind of an open file of that size, or 0 after its message.
int checkFlashFile(int fd, long size, const char* name)
{
    if (size < kMinimumSize) {
        show(msg::VNTIncorrectFlashFileSize, "IFFS", name);
        return 0;
    }
    unsigned char header[kHeaderLength + 1] = {};
    if (!readAt(fd, kHeaderOffset, header, kHeaderLength)) {
        show(msg::VNTInvalidFlashFile, "IFF", name);
        return 0;
    }
    int kind = 0;
    for (const FlashKind& k : kinds)
        if (std::memchr(header, '\0', kHeaderLength) != nullptr &&
            std::strcmp(reinterpret_cast<char*>(header), k.header) == 0) {
            kind = k.kind;
            break;
        }
    if (kind == 0) {
        show(msg::VNTInvalidFlashFile, "IFF", name);
        return 0;
    }
    bool bigEndian = kind >= 4;
    unsigned char fields[6];
    if (!readAt(fd, kLengthOffset, fields, 6)) {
        show(msg::VNTInvalidFlashFile, "IFF", name);
        return 0;
    }
    unsigned long length = number(fields, 4, bigEndian);
    unsigned long stored = number(fields + (kChecksumOffset - kLengthOffset), 2, bigEndian);
    if (length != (unsigned long)size) {
        show(msg::VNTIncorrectFlashFileSize, "IFFS", name);
        return 0;
    }
    long start = bigEndian ? kDataStartBig : kDataStartLittle;
    unsigned short crc = 0xFFFF;
    if (size > start) {
        std::vector<unsigned char> data(size_t(size - start));
        if (!readAt(fd, start, data.data(), long(data.size()))) {
            show(msg::VNTInvalidFlashFile, "IFF", name);
            return 0;
        }
        crc = flashChecksum(data.data(), data.size());
    }
    if (crc != stored) {
        show(msg::VNTIncorrectFlashFileCRC, "IFFC", name);
        return 0;
    }
    return kind;
}

// A model validator: an empty name passes; the kind must be its own.
int modelValidator(const char* text, int accepted, int message)
{
    if (text == nullptr || text[0] == '\0')
        return 1;
    int kind = valid_flash_file(text);
    if (kind == accepted)
        return 1;
    if (kind == 0)
        return 0;
    show(message, "IHA", text);
    return 0;
}

}  // namespace

unsigned short flashChecksum(const unsigned char* data, unsigned long n)
{
    unsigned short crc = 0xFFFF;
    for (unsigned long i = 0; i < n; ++i) {
        crc ^= (unsigned short)(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (unsigned short)((crc << 1) ^ 0x1021) : (unsigned short)(crc << 1);
    }
    return crc;
}

int valid_flash_file(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return valid_reg_file(text);
    // Opened with the rights of the user who named it: what the user may
    // not read is as missing to the check as to the user.
    UniqueFd fd;
    struct stat st;
    switch (OpenCallerFile(text, O_RDONLY, 0, fd, &st)) {
    case SYSTEM_FILE_OK:
        break;
    case SYSTEM_FILE_MISSING:
        show(msg::GENFileDoesNotExist, "FDNE", text);
        return 0;
    case SYSTEM_FILE_REFUSED:
        if (LastPathRefusal().fault == PathFault::NotRegular)
            show(msg::GENFileNotRegFile, "FNRF", text);
        else
            ShowPathRefused(MESSAGE_INFO, "COFF");
        return 0;
    default:
        show(msg::VNTCannotOpenFlashFile, "COFF", text);
        return 0;
    }
    if (st.st_size > kMaximumSize) {
        show(msg::VNTIncorrectFlashFileSize, "IFFS", text);
        return 0;
    }
    return checkFlashFile(fd.get(), long(st.st_size), text);
}

int valid_JQs_flash_file(const char* text)
{
    return modelValidator(text, 1, msg::VNTInvalidJQsFlashFile);
}

int valid_JQl_flash_file(const char* text)
{
    return modelValidator(text, 2, msg::VNTInvalidJQlFlashFile);
}

int valid_JQe_flash_file(const char* text)
{
    return modelValidator(text, 3, msg::VNTInvalidJQeFlashFile);
}

int valid_Tolm_flash_file(const char* text)
{
    return modelValidator(text, 4, msg::VNTInvalidJQeFlashFile);
}

int valid_VEXA_flash_file(const char* text)
{
    return modelValidator(text, 5, msg::VNTInvalidJQeFlashFile);
}

int valid_Q61XX_flash_file(const char* text)
{
    return modelValidator(text, 6, msg::VNTInvalidJQeFlashFile);
}

int valid_Q64XX_flash_file(const char* text)
{
    return modelValidator(text, 7, msg::VNTInvalidJQeFlashFile);
}

int valid_Wend_flash_file(const char* text)
{
    return modelValidator(text, 8, msg::VNTInvalidJQeFlashFile);
}
