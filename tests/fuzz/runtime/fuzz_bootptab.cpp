// Fuzz target: the BOOTP table reader. The input's first line is a host
// name, the rest a table: the duplicate test over the text and over a
// stream must agree; then the table, as /etc/bootptab of a private
// directory, gets an entry added by the locked rewrite, after which the
// table holds it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "runtime/bootptab.h"
#include "runtime/whole_file.h"
#include "runtime/nls.h"
#include "runtime/root_lock.h"

void test_show_message(const char*, int, const char*, const char*) {}
// Registered as the program's ShowMessage before any input runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {

std::string table;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/bootptab_fuzz.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        abort();
    table = std::string(dir) + "/bootptab";
    static std::string empty_template = std::string(dir) + "/template";
    if (FILE* f = fopen(empty_template.c_str(), "w"))
        fclose(f);
    SetBootptabPathForTest(table.c_str(), empty_template.c_str());
    // The rewrite lock in the private directory, not the host's.
    SetStateDirectoryForTest((std::string(dir) + "/state").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t nl = input.find('\n');
    const std::string host = input.substr(0, nl);
    const std::string text = nl == std::string::npos ? "" : input.substr(nl + 1);

    bool inText = BootptabTextHasHost(text, host.c_str());
    std::string copy = text;
    FILE* stream = copy.empty() ? nullptr : fmemopen(&copy[0], copy.size(), "r");
    if (stream) {
        bool inStream = BootptabHasHost(stream, host.c_str());
        fclose(stream);
        if (inStream != inText)
            abort();
    }

    FILE* f = fopen(table.c_str(), "w");
    if (!f)
        abort();
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    const char* address = "10.9.8.7";
    bool failed = AddBootptabEntry(address, "ethernet", "080020000001", "10.9.8.1", "255.0.0.0");
    std::string after;
    if (!failed && (!ReadWholeFile(table, after) || !BootptabTextHasHost(after, address)))
        abort();
    return 0;
}
