// Fuzz target of the tag-definition reader and the compiled tag writer:
// the input is Tag definitions data; what loads is written back.
#include <cstring>

#include "client/tags.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    static unsigned char buffer[1 << 16];
    if (read_tag_table(data, size) == 0) {
        find_tag_by_name("t");
        set_tag_buffer(buffer);
        set_tag_buffer_length(sizeof buffer);
        long position = 0;
        for (unsigned i = 0; i < QvTagTable.count && position >= 0; ++i)
            position = write_tag_entry(&QvTagTable.rows[i], 0);
    }
    return 0;
}
