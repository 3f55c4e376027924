// Fuzz target: the printer view-file reader over a file of arbitrary bytes,
// the header alone and the whole file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model/view_files.h"
#include "tests/fuzz/model/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWrite("view", data, size);
    // A name with "/" is read where it points.
    const std::string path = fuzzPixmapDir() + "/view";
    std::string server;
    int header = read_view_file(path.c_str(), nullptr, &server, 1);
    std::vector<std::string> addresses;
    std::string again;
    int whole = read_view_file(path.c_str(), &addresses, &again, 0);
    // Both reads take the same header; the addresses are blank-free tokens
    // of bounded number and length.
    if (header != whole || server != again || addresses.size() > kViewFileMaxAddresses)
        abort();
    for (const std::string& a : addresses)
        if (a.empty() || a.size() > 255 || a.find_first_of(" \t\r\n\f\v") != std::string::npos)
            abort();
    return 0;
}
