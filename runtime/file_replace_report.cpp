// The catalog messages of a rewrite: why it failed, and where another
// program's save that it took out went.
#include <cerrno>
#include <cstring>

#include "runtime/file_replace.h"
#include "runtime/nls.h"

void ShowWriteFailure(const char* path, int err, int kind, const char* tag)
{
    NLSShow(msg::GENWriteFailedReason, kind, tag, nullptr, path,
            std::strerror(err != 0 ? err : EIO));
}

void ShowSaveKeptBeside(const char* path, const char* kept)
{
    NLSShow(msg::GENSaveKeptBeside, MESSAGE_ERROR, "Replace", nullptr, path, kept, path);
}

void ShowSavePutBack(const char* path)
{
    NLSShow(msg::GENSavePutBack, MESSAGE_INFO, "Replace", nullptr, path);
}
