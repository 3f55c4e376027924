// The rewrite's record ".<name>.own": written before the exchange, read by
// the next rewrite of a killed one, removed once the temporary file is
// settled; and the marks that tell a file as the rewrite knew it.
#include "runtime/file_replace_record.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

// The record is one line of ten fields, separated by one space:
//
//   | field | what                                          |
//   |-------|-----------------------------------------------|
//   | 1     | the temporary file's name                      |
//   | 2-5   | written: device, inode, size, text hash (hex)  |
//   | 6     | 1 when a file was read, else 0                 |
//   | 7-10  | read: device, inode, size, text hash (hex)     |
//
// ended by a line feed; a record without it is not whole.
constexpr const char* kRecordFormat =
    "%s %ju %ju %jd %016" PRIx64 " %d %ju %ju %jd %016" PRIx64 "\n";
// A record is far shorter than this; more is not a record.
constexpr size_t kRecordLimit = 512;

bool readMark(const char* text, int* used, FileMark& mark)
{
    uintmax_t dev = 0, ino = 0;
    intmax_t size = 0;
    uint64_t hash = 0;
    if (sscanf(text, " %ju %ju %jd %" SCNx64 "%n", &dev, &ino, &size, &hash, used) != 4 ||
        size < 0)
        return false;
    mark.dev = (dev_t)dev;
    mark.ino = (ino_t)ino;
    mark.size = (off_t)size;
    mark.hash = hash;
    return true;
}

}  // namespace

uint64_t TextHash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

FileMark MarkOf(dev_t dev, ino_t ino, const std::string& text)
{
    FileMark mark;
    mark.known = true;
    mark.dev = dev;
    mark.ino = ino;
    mark.size = (off_t)text.size();
    mark.hash = TextHash(text);
    return mark;
}

std::string ReplaceRecordName(const std::string& name)
{
    return "." + name + ".own";
}

bool WriteReplaceRecord(int dirfd, const std::string& name, const ReplaceRecord& record)
{
    char line[kRecordLimit];
    const FileMark& w = record.written;
    const FileMark& r = record.read;
    int n = snprintf(line, sizeof line, kRecordFormat, record.temp.c_str(), (uintmax_t)w.dev,
                     (uintmax_t)w.ino, (intmax_t)w.size, w.hash, r.known ? 1 : 0,
                     (uintmax_t)r.dev, (uintmax_t)r.ino, (intmax_t)r.size, r.hash);
    if (n <= 0 || (size_t)n >= sizeof line) {
        errno = ENAMETOOLONG;
        return false;
    }
    UniqueFd fd(openat(dirfd, ReplaceRecordName(name).c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    return fd.valid() && WriteAllToFd(fd.get(), std::string(line, (size_t)n));
}

bool ReadReplaceRecord(int dirfd, const std::string& name, ReplaceRecord& record)
{
    UniqueFd fd(openat(dirfd, ReplaceRecordName(name).c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (size_t)st.st_size >= kRecordLimit)
        return false;
    char line[kRecordLimit] = {};
    ssize_t got = pread(fd.get(), line, sizeof line - 1, 0);
    if (got <= 0 || line[got - 1] != '\n')
        return false;
    char temp[kRecordLimit];
    int used = 0, readKnown = 0, more = 0;
    if (sscanf(line, "%511s%n", temp, &used) != 1)
        return false;
    record = ReplaceRecord();
    record.temp = temp;
    const char* at = line + used;
    if (!readMark(at, &more, record.written))
        return false;
    record.written.known = true;
    at += more;
    if (sscanf(at, " %d%n", &readKnown, &more) != 1)
        return false;
    at += more;
    if (!readMark(at, &more, record.read))
        return false;
    record.read.known = readKnown == 1;
    return at[more] == '\n';
}

void RemoveReplaceRecord(int dirfd, const std::string& name)
{
    unlinkat(dirfd, ReplaceRecordName(name).c_str(), 0);
}

bool FileIsMarked(int dirfd, const std::string& file, const FileMark& mark)
{
    if (!mark.known)
        return false;
    UniqueFd fd(openat(dirfd, file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                                                O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_dev != mark.dev || st.st_ino != mark.ino || st.st_size != mark.size)
        return false;
    // One byte more than the mark's size tells a file that grew meanwhile.
    std::string text((size_t)mark.size + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = pread(fd.get(), &text[got], text.size() - got, (off_t)got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    text.resize(got);
    return got == (size_t)mark.size && TextHash(text) == mark.hash;
}
