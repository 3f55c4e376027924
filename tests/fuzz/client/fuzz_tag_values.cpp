// Fuzz target of the tag-value decoder: the input is a Tag vars data stream
// over a table with every type; what decodes is encoded again and must
// decode to the same stream.
#include <cstdlib>
#include <cstring>

#include "client/tags.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_setup();
    TagValue* values = nullptr;
    if (get_tag_vars(&values, data, size) != 0)
        return 0;
    static unsigned char out[1 << 17];
    size_t length = 0;
    if (put_tag_vars(values, out, sizeof out, &length) == 0) {
        TagValue* again = nullptr;
        if (get_tag_vars(&again, out, length) != 0)
            std::abort();
        static unsigned char out2[1 << 17];
        size_t length2 = 0;
        if (put_tag_vars(again, out2, sizeof out2, &length2) != 0 || length2 != length ||
            std::memcmp(out, out2, length) != 0)
            std::abort();
        free_tag_values(again);
    }
    free_tag_values(values);
    return 0;
}
