// The engine's fuzz targets: messages go nowhere, and with no front end
// registered no node is drawn; a private root for the spooler code.
#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/vstore_files.h"
#include "runtime/nls.h"

namespace {
void quiet(const char*, int, const char*, const char*) {}
const bool quietSet = (SetMessageSink(quiet), true);
}  // namespace

void fuzz_spooler_root(std::initializer_list<const char*> folders)
{
    char pattern[] = "/tmp/engine_fuzz.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr)
        abort();
    setSpoolerRootForTest(dir);
    for (const char* folder : folders)
        mkdir(hostPath(folder).c_str(), 0755);
}

void fuzz_write(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        abort();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
