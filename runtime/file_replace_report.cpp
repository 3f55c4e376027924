// ShowWriteFailure: the catalog message naming why a rewrite failed. Apart
// from file_replace.cpp, so programs that rewrite files without the message
// catalog do not link it.
#include <cerrno>
#include <cstring>

#include "runtime/file_replace.h"
#include "runtime/nls.h"

void ShowWriteFailure(const char* path, int err, int kind, const char* tag)
{
    NLSShow(msg::GENWriteFailedReason, kind, tag, nullptr, path,
            std::strerror(err != 0 ? err : EIO));
}
