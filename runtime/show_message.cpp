// ShowMessage: the seam through which every catalog message reaches the
// program that shows it. The command-line programs register nothing: their
// messages go to standard error unchanged (kind, tag and extra ignored).
#include <cstdio>

#include "runtime/nls.h"

namespace {
MessageSink sink = nullptr;
}  // namespace

void SetMessageSink(MessageSink s)
{
    sink = s;
}

void ShowMessage(const char* text, int kind, const char* tag, const char* extra)
{
    if (sink != nullptr)
        sink(text, kind, tag, extra);
    else if (text != nullptr)
        std::fputs(text, stderr);
}
