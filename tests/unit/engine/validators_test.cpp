// Field validators and flash-file validators: tables of texts with the result
// and the message each gives.
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/navigation.h"
#include "engine/validators.h"
#include "model/hosts.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"
#include "tests/unit/engine/engine_support.h"

namespace {

// One validator input with its expected return and the text of the first message it must show; an
// empty message means no message may be shown.
struct Case {
    const char* text;
    int result;
    std::string message;  // "" for none
};

class Validators : public testing::Test {
protected:
    // Loads the message table and resets the validators and recorded messages, so each test starts
    // with no shown messages.
    void SetUp() override
    {
        NLSFillTable();
        initValidators();
        clearRecords();
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        removeTree(dir);
        // Tests that set a validator operation would leak it into later tests without this reset.
        setValidatorOperation(MODE_CORVANE);
    }

    // Records are cleared before every case so a message from an earlier case cannot satisfy a
    // later one. A null text is printed as "(null)" in failure output.
    void check(Validator v, const Case* cases, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            const Case& c = cases[i];
            clearRecords();
            EXPECT_EQ(v(c.text), c.result) << (c.text ? c.text : "(null)");
            if (c.message.empty()) {
                EXPECT_TRUE(shownMessages().empty()) << c.text << ": " << shownMessages()[0].text;
            } else {
                ASSERT_FALSE(shownMessages().empty()) << c.text;
                EXPECT_EQ(shownMessages()[0].text, c.message) << c.text;
                // Every message these validators show is expected to be an info message.
                EXPECT_EQ(shownMessages()[0].kind, MESSAGE_INFO);
            }
        }
    }

    std::string dir;
};

// The element count comes from sizeof, so this works only on true arrays, never on pointers.
#define CHECK_CASES(v, cases) check(v, cases, sizeof cases / sizeof cases[0])

// An empty text gives 0 with no message; twelve hex digits pass in either case, while 11 or 13
// digits, colons or non-hex letters are refused and named in the message.
TEST_F(Validators, HardwareAddressesAreTwelveHexDigits)
{
    const Case cases[] = {
        {"", 0, ""},
        {"00a0c9123456", 1, ""},
        {"00A0C9ABCDEF", 1, ""},
        {"00a0c912345", 0, formatted(msg::GENInvalidHardwareAddr, "00a0c912345")},
        {"00a0c91234567", 0, formatted(msg::GENInvalidHardwareAddr, "00a0c91234567")},
        {"00:a0:c9:12:3", 0, formatted(msg::GENInvalidHardwareAddr, "00:a0:c9:12:3")},
        {"zzzzzzzzzzzz", 0, formatted(msg::GENInvalidHardwareAddr, "zzzzzzzzzzzz")},
    };
    CHECK_CASES(valid_hardware_addr, cases);
}

TEST_F(Validators, IpAddressesAndPlainTexts)
{
    const Case ip[] = {
        {"", 0, ""},
        {"192.168.1.20", 1, ""},
        {"255.255.255.255", 0, formatted(msg::GENInvalidIPAddr, "255.255.255.255")},
        {"10.1.2", 1, ""},  // inet_addr takes the short forms
        {"10.1.2.300", 0, formatted(msg::GENInvalidIPAddr, "10.1.2.300")},
        {"host", 0, formatted(msg::GENInvalidIPAddr, "host")},
    };
    CHECK_CASES(valid_ip, ip);
    const Case notNull[] = {
        {"x", 1, ""},
        {"", 0, formatted(msg::VNTEntryNULL)},
    };
    CHECK_CASES(valid_not_null, notNull);
    // root exists on any host this runs on, so valid_admin can find it.
    const Case admin[] = {
        {"root", 1, ""},
        {"no-such-user-here", 0, formatted(msg::GENUserDoesNotExist, "no-such-user-here")},
    };
    CHECK_CASES(valid_admin, admin);
}

// The paths cover a plain file, a file under a missing directory, a new file in an existing
// directory and a path that uses a file as a directory.
TEST_F(Validators, FilesAndPaths)
{
    std::string file = dir + "/plain";
    writeFile(file, "x");
    std::string missing = dir + "/missing/new.log";
    std::string newFile = dir + "/new.log";
    std::string fileAsDir = file + "/new.log";
    // /dev/null passes as a character device; a relative path and a regular file are refused, each
    // with its own message.
    const Case charPath[] = {
        {"", 0, ""},
        {"/dev/null", 1, ""},
        {"dev/null", 0, formatted(msg::GENNotFullPath, "dev/null")},
        {missing.c_str(), 0, formatted(msg::GENFileDoesNotExist, missing.c_str())},
        {file.c_str(), 0, formatted(msg::VNTFileNotCharSpecial, file.c_str())},
    };
    CHECK_CASES(valid_char_path, charPath);
    const Case regFile[] = {
        {"", 0, ""},
        {file.c_str(), 1, ""},
        {missing.c_str(), 0, formatted(msg::GENFileDoesNotExist, missing.c_str())},
        {dir.c_str(), 0, formatted(msg::GENFileNotRegFile, dir.c_str())},
    };
    CHECK_CASES(valid_reg_file, regFile);
    std::string missingDir = dir + "/missing";
    // Unlike the other path checks, the empty text passes here, as does a file that does not exist
    // yet when its directory does. A missing parent is reported by the parent's path, and a file
    // used as a directory by that file's path. A new file straight under / is refused as not a
    // full path.
    const Case regPath[] = {
        {"", 1, ""},
        {file.c_str(), 1, ""},
        {newFile.c_str(), 1, ""},
        {dir.c_str(), 0, formatted(msg::GENFileNotRegFile, dir.c_str())},
        {"new.log", 0, formatted(msg::GENNotFullPath, "new.log")},
        {"/new-file-under-root", 0, formatted(msg::GENNotFullPath, "/new-file-under-root")},
        {missing.c_str(), 0, formatted(msg::GENPathDoesNotExist, missingDir.c_str())},
        {fileAsDir.c_str(), 0, formatted(msg::GENNotADirectory, file.c_str())},
    };
    CHECK_CASES(valid_reg_path, regPath);
    const Case banner[] = {
        {file.c_str(), 1, ""},
        {missing.c_str(), 0, formatted(msg::GENFileDoesNotExist, missing.c_str())},
    };
    CHECK_CASES(valid_banner_file, banner);
}

// Each operation-dependent check accepts any text silently outside its own operation; inside it an
// empty name gives 0, while an empty alias list is still accepted.
TEST_F(Validators, OperationDependentChecksAcceptOutsideTheirOperation)
{
    setValidatorOperation(MODE_CHVNTQUE);
    EXPECT_EQ(valid_queue_name("anything"), 1);
    EXPECT_EQ(valid_alias_list("a,b,"), 1);
    setValidatorOperation(MODE_CHVNTDEV);
    EXPECT_EQ(valid_device_name("anything"), 1);
    EXPECT_TRUE(shownMessages().empty());
    setValidatorOperation(MODE_MKVNTQUE);
    EXPECT_EQ(valid_queue_name(""), 0);
    EXPECT_EQ(valid_alias_list(""), 1);
    setValidatorOperation(MODE_MKVNTDEV);
    EXPECT_EQ(valid_device_name(""), 0);
}

// Stands in for a name lookup: only "printer1" resolves, to one IPv4 address. The statics keep the
// returned entry valid after the call returns.
struct hostent* fakeByName(const char* name)
{
    static char address[4] = {10, 0, 0, 5};
    static char* addresses[2] = {address, nullptr};
    static char hostName[] = "printer1";
    static struct hostent entry = {hostName, nullptr, AF_INET, 4, addresses};
    return std::strcmp(name, "printer1") == 0 ? &entry : nullptr;
}

// Every reverse lookup fails, so the cases below show that a dotted address passes without one.
int fakeByAddress(uint32_t, char*, size_t)
{
    return -1;
}

TEST_F(Validators, HostNames)
{
    HostLookups fake{fakeByAddress, fakeByName};
    set_host_lookups(&fake);
    const Case cases[] = {
        {"", 0, ""},
        {"127.0.0.1", 1, ""},
        {"10.9.8.7", 1, ""},  // an address without a reverse entry still counts
        {"no-such-host", 0, formatted(msg::GENInvalidPrinterHostname, "no-such-host")},
    };
    CHECK_CASES(valid_printer_host, cases);
    EXPECT_EQ(valid_null_printer_host(""), 1);
    EXPECT_EQ(valid_null_printer_host("127.0.0.1"), 1);
    EXPECT_EQ(valid_printer_host("printer1"), 1);
    // The default lookups are restored so later tests do not use these fakes.
    set_host_lookups(nullptr);
}

// ---- flash files ------------------------------------------------------------------------

const char* kHeaders[9] = {
    "",
    "~|Vantrel~| Flash ROM Preprocessor File.",
    "~|Vantrel~| Halvern JQ Flash ROM Preprocessor File",
    "~|Vantrel~| Halvern JQe Flash ROM Preprocessor File (compressed)",
    "~|Vantrel~| Halvern SH2 Flash ROM Preprocessor File",
    "~|Vantrel~| Halvern SH2 External Flash ROM Preprocessor File",
    "~|Vantrel~| Halvern sh3 Flash ROM Preprocessor File",
    "~|Vantrel~| Halvern sh3 ZEMT Flash ROM Preprocessor File",
    "~|Vantrel~| Halvern sh3 External Flash ROM Preprocessor File",
};

// Writes the n low bytes of value, byte i at at+i when little-endian or at at+n-1-i when
// big-endian; for example value 600 with n 4 gives 58 02 00 00 little-endian and 00 00 02 58
// big-endian.
void putNumber(std::string& file, size_t at, unsigned long value, int n, bool bigEndian)
{
    for (int i = 0; i < n; ++i)
        file[at + size_t(bigEndian ? n - 1 - i : i)] = char((value >> (8 * i)) & 0xFF);
}

// size is the whole file's length; lengthDelta is added to the length stored in the file;
// swapOrder writes the numbers in the other byte order; badChecksum stores a wrong checksum.
struct FlashOptions {
    size_t size = 600;
    long lengthDelta = 0;
    bool swapOrder = false;
    bool badChecksum = false;
};

// A flash file of that kind, built the way the print servers' tools lay it out.
std::string flashFile(int kind, const FlashOptions& o = FlashOptions())
{
    // The filler pattern keeps the data from being all zeros, so the checksum depends on the
    // contents.
    std::string file(o.size, '\0');
    for (size_t i = 0; i < o.size; ++i)
        file[i] = char((i * 7 + 3) & 0xFF);
    // The header field runs from offset 100 for 99 bytes and is zero-padded after the header text.
    std::memset(&file[100], 0, 99);
    std::memcpy(&file[100], kHeaders[kind], std::strlen(kHeaders[kind]));
    // Kinds 4 to 8 store numbers big-endian and checksum from offset 256; lower kinds are
    // little-endian and checksum from offset 214. For kind 1 at 600 bytes the checksum covers 386
    // bytes.
    bool big = kind >= 4;
    if (o.swapOrder)
        big = !big;
    putNumber(file, 204, (unsigned long)(long(o.size) + o.lengthDelta), 4, big);
    size_t start = kind >= 4 ? 256 : 214;
    unsigned short crc = 0xFFFF;
    // When no byte lies past the start, the checksum is 0xFFFF, the value over no bytes.
    if (o.size > start)
        crc = flashChecksum(reinterpret_cast<const unsigned char*>(file.data()) + start,
                            o.size - start);
    // Flipping one bit in each byte guarantees the stored checksum never matches.
    if (o.badChecksum)
        crc ^= 0x0101;
    putNumber(file, 208, crc, 2, big);
    return file;
}

TEST(FlashChecksum, IsCrc16CcittFalse)
{
    // 0x29B1 is the standard check value of CRC-16/CCITT-FALSE over "123456789", and over no bytes
    // the result is the initial 0xFFFF.
    EXPECT_EQ(flashChecksum(reinterpret_cast<const unsigned char*>("123456789"), 9), 0x29B1);
    EXPECT_EQ(flashChecksum(nullptr, 0), 0xFFFF);
}

// valid_flash_file returns the kind found in the header, 1 to 8, and each model's validator
// accepts its own kind silently.
TEST_F(Validators, EveryKindOfFlashFileIsRecognised)
{
    Validator models[9] = {nullptr,
                           valid_JQs_flash_file,
                           valid_JQl_flash_file,
                           valid_JQe_flash_file,
                           valid_Tolm_flash_file,
                           valid_VEXA_flash_file,
                           valid_Q61XX_flash_file,
                           valid_Q64XX_flash_file,
                           valid_Wend_flash_file};
    // Only entries 1 and 2 are read, since other is always 1 or 2.
    int wrongKindMessage[9] = {0,
                               msg::VNTInvalidJQsFlashFile,
                               msg::VNTInvalidJQlFlashFile,
                               msg::VNTInvalidJQeFlashFile,
                               msg::VNTInvalidJQeFlashFile,
                               msg::VNTInvalidJQeFlashFile,
                               msg::VNTInvalidJQeFlashFile,
                               msg::VNTInvalidJQeFlashFile,
                               msg::VNTInvalidJQeFlashFile};
    for (int kind = 1; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        std::string path = dir + "/kind" + std::to_string(kind) + ".bin";
        writeFile(path, flashFile(kind));
        clearRecords();
        EXPECT_EQ(valid_flash_file(path.c_str()), kind);
        EXPECT_EQ(models[kind](path.c_str()), 1);
        EXPECT_TRUE(shownMessages().empty());
        // Any other model refuses it with its own message.
        int other = kind == 1 ? 2 : 1;
        clearRecords();
        EXPECT_EQ(models[other](path.c_str()), 0);
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0].text, formatted(wrongKindMessage[other], path.c_str()));
        // Wrong-kind refusals carry the tag "IHA".
        EXPECT_EQ(shownMessages()[0].tag, "IHA");
    }
}

// The cases are a kind-1 file that ends where the checksummed data would start, a stored length
// one more than the size, a kind-4 file written little-endian so its length reads wrong, bad
// checksums for a little-endian and a big-endian kind, and a file with no header.
TEST_F(Validators, BadFlashFilesAreRefusedWithTheirReason)
{
    struct FlashCase {
        const char* name;
        std::string data;
        int message;
    } cases[] = {
        {"short", flashFile(1, FlashOptions{214}), msg::VNTIncorrectFlashFileSize},
        {"wrong-length", flashFile(2, FlashOptions{600, 1}), msg::VNTIncorrectFlashFileSize},
        {"little-endian-kind4", flashFile(4, FlashOptions{600, 0, true}),
         msg::VNTIncorrectFlashFileSize},
        {"checksum", flashFile(3, FlashOptions{600, 0, false, true}),
         msg::VNTIncorrectFlashFileCRC},
        {"checksum-kind7", flashFile(7, FlashOptions{600, 0, false, true}),
         msg::VNTIncorrectFlashFileCRC},
        {"header", std::string(600, 'A'), msg::VNTInvalidFlashFile},
    };
    for (const FlashCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name;
        writeFile(path, c.data);
        clearRecords();
        EXPECT_EQ(valid_flash_file(path.c_str()), 0);
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0].text, formatted(c.message, path.c_str()));
        // The model validators pass the refusal on without a message of their own.
        clearRecords();
        EXPECT_EQ(valid_JQs_flash_file(path.c_str()), 0);
        EXPECT_EQ(shownMessages().size(), 1u);
    }
}

// A member's command runs as root: the flash file it names is opened with
// the member's rights, so a file only root may read is as unreadable as to
// any user, and a FIFO or device is refused without a wait or a read.
TEST_F(Validators, FlashFilesAreOpenedWithTheUsersRights)
{
    const uid_t user = 4000003;
    // The directory must be searchable by others for the user to reach the files; root owns the
    // 0600 file.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    std::string secret = dir + "/root-only.bin";
    writeFile(secret, flashFile(1));
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    std::string fifo = dir + "/fifo.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chmod(fifo.c_str(), 0666), 0);
    struct Case {
        std::string path;
        std::string said;
    } cases[] = {
        {secret, formatted(msg::VNTCannotOpenFlashFile, secret.c_str())},
        {fifo, formatted(msg::GENFileNotRegFile, fifo.c_str())},
        {"/dev/zero", formatted(msg::GENFileNotRegFile, "/dev/zero")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The child's records are not visible to the parent, so it sends back the kind and the
        // last message through this pipe.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            // Only the real ids become the user's; the effective and saved ids stay 0, as in a
            // command run setuid root, so any refusal must come from the validator checking the
            // real user's rights. If the switch fails, the child exits 100 and the status check
            // fails.
            if (setresgid(user, 0, 0) != 0 || setresuid(user, 0, 0) != 0)
                _exit(100);
            clearRecords();
            int kind = valid_flash_file(c.path.c_str());
            std::string said = shownMessages().empty() ? "" : shownMessages().back().text;
            std::string out = std::to_string(kind) + "\n" + said;
            // _exit skips the exit handlers and destructors of the parent's copy in the forked
            // child.
            _exit(::write(report[1], out.data(), out.size()) == (ssize_t)out.size() ? 0 : 101);
        }
        // The parent closes its write end so that read reaches end-of-file once the child exits,
        // instead of blocking forever.
        close(report[1]);
        std::string got;
        char buffer[512];
        ssize_t n;
        while ((n = read(report[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, size_t(n));
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // Every case expects kind 0 followed by its message.
        EXPECT_EQ(got, "0\n" + c.said);
    }
}

TEST_F(Validators, SmallestFlashFilesAndEmptyNames)
{
    std::string one = dir + "/kind1-215";
    // At 215 bytes a kind-1 file has one data byte past offset 214.
    writeFile(one, flashFile(1, FlashOptions{215}));  // checksum over one byte
    EXPECT_EQ(valid_flash_file(one.c_str()), 1);
    std::string none = dir + "/kind5-215";
    // For kind 5 the data would start at 256, beyond the 215 bytes, so the stored checksum is
    // 0xFFFF and the file is accepted.
    writeFile(none, flashFile(5, FlashOptions{215}));  // no data byte at all
    EXPECT_EQ(valid_flash_file(none.c_str()), 5);
    clearRecords();
    // An empty name gives 0 from valid_flash_file, while the model validators accept it; none of
    // the three shows a message.
    EXPECT_EQ(valid_flash_file(""), 0);
    EXPECT_EQ(valid_Wend_flash_file(""), 1);
    EXPECT_EQ(valid_JQs_flash_file(""), 1);
    EXPECT_TRUE(shownMessages().empty());
    std::string missing = dir + "/missing.bin";
    EXPECT_EQ(valid_flash_file(missing.c_str()), 0);
    EXPECT_EQ(shownMessages().back().text, formatted(msg::GENFileDoesNotExist, missing.c_str()));
    EXPECT_EQ(valid_flash_file(dir.c_str()), 0);
    EXPECT_EQ(shownMessages().back().text, formatted(msg::GENFileNotRegFile, dir.c_str()));
}

}  // namespace
