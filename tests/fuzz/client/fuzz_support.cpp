// Hooks of the client library for its fuzz targets, a small tag table, and
// the trace sent to /dev/null so that the trace code is fuzzed too.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "client/tags.h"
#include "runtime/trace_file.h"
#include "runtime/nls.h"

void test_show_message(const char*, int, const char*, const char*) {}
// Registered as the program's ShowMessage before any input runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

namespace {

// Types 1 to 18 at positions 0 to 17, with a short item list each where the
// type has one (item values 1 byte wide for 4, 11, 14, 2 bytes for 13, 16,
// 4 bytes for 12, 15); a String named as a secret at 18.
const unsigned char table[] = {
    0, 19,
#define DEF(i, type) 0, 4, 0, 1, 0, i, 1, 't', 0, 0, 0, type, 2
    DEF(0, 1), 1, 5, 0,
    DEF(1, 2), 3, 1, 0, 0, 0,
    DEF(2, 3), 2, 0, 20, 0,
    DEF(3, 4), 2, 0, 1, 0, 1, 1, 'a', 0,
    DEF(4, 5), 4, 0xFF, 0xF0, 0, 16, 0,
    DEF(5, 6), 4, 0, 0, 0, 100, 0,
    DEF(6, 7), 8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 0,
    DEF(7, 8), 8, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    DEF(8, 9), 0,
    DEF(9, 10),
    DEF(10, 11), 2, 0, 1, 0, 2, 1, 'b', 0,
    DEF(11, 12), 2, 0, 1, 0, 0, 0, 0, 1, 1, 'c', 0,
    DEF(12, 13), 2, 0, 1, 0, 0, 1, 1, 'd', 0,
    DEF(13, 14), 2, 0, 2, 0, 1, 1, 'e', 0, 3, 1, 'f', 0,
    DEF(14, 15), 2, 0, 1, 0, 0, 0, 0, 32, 1, 'g', 0,
    DEF(15, 16), 2, 0, 1, 0, 0, 16, 1, 'h', 0,
    DEF(16, 17),
    DEF(17, 18),
#undef DEF
    0, 4, 0, 1, 0, 18, 9, 'c', 'o', 'm', 'm', 'u', 'n', 'i', 't', 'y', 0, 0, 0, 3, 2, 2, 0, 32, 0,
};

}  // namespace

void fuzz_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A table that does not load would leave every definition null and the
    // value decoders unreached: the target stops at once instead.
    if (read_tag_table(table, sizeof table) != 0 || QvTagTable.count != 19) {
        std::fprintf(stderr, "fuzz_setup: the tag table of the fuzz targets does not load\n");
        std::abort();
    }
    for (unsigned i = 0; i < QvTagTable.count; ++i)
        if (QvTagTable.rows[i].index != i || QvTagTable.rows[i].name.bytes() == nullptr) {
            std::fprintf(stderr, "fuzz_setup: tag definition %u is not at its index\n", i);
            std::abort();
        }
    DebugLevel = -1;
    OpenTraceFile("/dev/null");
}
