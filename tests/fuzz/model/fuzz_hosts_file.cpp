// Fuzz target: the hosts-file reader of the reverse lookups over a file of
// arbitrary bytes, as the resolver's thread reads /etc/hosts. Every name
// it takes is one field of a line: not empty, without blanks, line ends,
// NUL bytes or "#".
#include <cstdlib>
#include <string>

#include "model/host_names_file.h"
#include "tests/fuzz/model/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzWrite("hosts", data, size);
    host_names::HostsNames names;
    if (!host_names::readHostsFile(fuzzPixmapDir() + "/hosts", &names))
        abort();
    for (const auto& entry : names) {
        const std::string& name = entry.second;
        if (name.empty() || name.size() > size ||
            name.find_first_of(std::string(" \t\r\v\f\n#\0", 9)) != std::string::npos)
            abort();
    }
    return 0;
}
