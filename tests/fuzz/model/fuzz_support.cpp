// Private product tree and silent ShowMessage of the data-model fuzz targets.
#include "tests/fuzz/model/fuzz_support.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "model/gengui.h"
#include "runtime/nls.h"

// The empty sink drops every message.
void test_show_message(const char*, int, const char*, const char*) {}
// Registered as the program's ShowMessage before any input runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

const std::string& fuzzRoot()
{
    // This call makes the tree first. The root is the pixmap path cut before "/usr/corvane", so
    // "/tmp/model_fuzz.ab12cd/usr/corvane/etc/pixmap" gives "/tmp/model_fuzz.ab12cd".
    fuzzPixmapDir();
    static std::string root = fuzzPixmapDir().substr(0, fuzzPixmapDir().rfind("/usr/corvane"));
    return root;
}

const std::string& fuzzPixmapDir()
{
    static std::string pixmap;
    // The tree is made only on the first call, while pixmap is still empty.
    if (pixmap.empty()) {
        char pattern[] = "/tmp/model_fuzz.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            abort();
        std::string root = made;
        // The t7 folder holds the per-type files that the targets write.
        for (const char* d : {"/usr", "/usr/corvane", "/usr/corvane/etc", "/usr/corvane/etc/pixmap",
                              "/usr/corvane/etc/pixmap/t7"})
            mkdir((root + d).c_str(), 0700);
        set_model_root(root.c_str());
        pixmap = root + "/usr/corvane/etc/pixmap";
    }
    return pixmap;
}

void fuzzWrite(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = fuzzPixmapDir() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    // Mode "wb" empties the file, so a size of 0 leaves it empty.
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}
