// Printer database file: formatting, splitting and whole-file replacement.
#include "discovery/dbfile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "discovery/type_table.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"

namespace {

// The new file of the run, for the signal handler; pendingSet is 1 while
// pendingTemp names a file that is there.
char pendingTemp[PATH_MAX];
// The handler checks this flag before it reads pendingTemp; being volatile sig_atomic_t, it is
// read by the handler in a single access.
volatile sig_atomic_t pendingSet = 0;

// A run ended by a signal removes its new file, then ends by that signal.
void remove_new_file_and_die(int sig)
{
    if (pendingSet)
        unlink(pendingTemp);
    // The signal is blocked while this handler runs, so the raised signal is delivered only after
    // the handler returns, and then takes the default action, ending the program with that signal
    // as its status.
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void set_pending(const std::string& temp)
{
    // Cleared before the copy so a signal in the middle never unlinks a half-copied name; a name
    // that does not fit leaves the flag clear, and a signal then leaves that file in place.
    pendingSet = 0;
    if (temp.size() < sizeof pendingTemp) {
        std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
        pendingSet = 1;
    }
}

}  // namespace

void database_remove_on_signals()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction old {};
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = remove_new_file_and_die;
        // All signals are blocked while the handler runs, so only one handler runs at a time.
        sigfillset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

int DatabaseWriter::open(const char* path)
{
    path_ = path;
    direct_ = false;
    struct stat st;
    // lstat does not follow a link, so a link at the path is treated like a regular file: rename
    // later replaces the link itself, not what it points to.
    existed_ = lstat(path, &st) == 0;
    if (existed_ && S_ISDIR(st.st_mode))
        return -1;
    // Devices, pipes and sockets are written to directly instead of being replaced.
    if (existed_ && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return open_direct(path);
    // For /var/db the parts are /var and db; for /db they are / and db; a name without a slash is
    // in ".". A trailing slash leaves base empty and fails.
    std::string dir = ".", base = path_;
    size_t slash = path_.rfind('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : path_.substr(0, slash);
        base = path_.substr(slash + 1);
    }
    if (base.empty())
        return -1;
    // For /var/db the template is /var/.db.XXXXXX. Keeping the new file in the same directory lets
    // rename replace the old file in one step.
    temp_ = dir + (dir == "/" ? "." : "/.") + base + ".XXXXXX";
    std::string buf = temp_;
    // mkostemp replaces the X characters in buf in place with a name that did not exist, so temp_
    // is read back from buf.
    int fd = mkostemp(&buf[0], O_CLOEXEC);   // O_EXCL: never through a link
    if (fd < 0) {
        temp_.clear();
        return -1;
    }
    temp_ = buf;
    // From here on, a signal removes the new file.
    set_pending(temp_);
    stream_ = fdopen(fd, "w+");
    if (stream_ == nullptr) {
        close(fd);
        pendingSet = 0;
        unlink(temp_.c_str());
        temp_.clear();
        return -1;
    }
    return 0;
}

int DatabaseWriter::open_direct(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // The file type is checked again on the opened descriptor, because the path may name something
    // else than what lstat saw.
    if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        close(fd);
        return -1;
    }
    // stream_ is assigned inside the condition; on failure it stays null.
    if (fd < 0 || (stream_ = fdopen(fd, "w")) == nullptr) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    direct_ = true;
    return 0;
}

int DatabaseWriter::commit(const std::string& content, bool secret)
{
    if (stream_ == nullptr)
        return -1;
    if (direct_) {
        // A device or a pipe takes the final text after the progress lines.
        bool ok = std::fwrite(content.data(), 1, content.size(), stream_) == content.size();
        ok = std::fclose(stream_) == 0 && ok;
        stream_ = nullptr;
        return ok ? 0 : -1;
    }
    int fd = fileno(stream_);
    std::fflush(stream_);
    // Buffered progress lines are flushed first, then the file is cut to zero and rewritten from
    // the start, so the final file holds only content.
    bool ok = ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0;
    size_t done = 0;
    while (ok && done < content.size()) {
        // Short writes continue where they stopped and EINTR retries; a write that returns 0
        // counts as failure, so the loop always ends.
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<size_t>(n);
    }
    // The data is forced to disk before the rename makes it the database.
    ok = ok && fsync(fd) == 0;

    // Owner and mode: those of the file replaced, else as a new file gets.
    int old = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    // umask can only be read by setting it, so it is set and restored at once; with umask 022 the
    // default mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    if (old >= 0 && fstat(old, &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root may give the file away; the caller keeps it.
        }
        // The lock on the old file is held across the rename and released when old is closed.
        flock(old, LOCK_EX);
    }
    if (secret)
        mode &= ~static_cast<mode_t>(S_IRWXO);
    ok = ok && fchmod(fd, mode) == 0;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    ok = ok && rename(temp_.c_str(), path_.c_str()) == 0;
    if (ok)
        pendingSet = 0;   // the new file is the database now
    if (old >= 0)
        close(old);   // releases the lock
    // On failure the new file is removed and the path still names the old file.
    if (!ok) {
        pendingSet = 0;
        unlink(temp_.c_str());
        temp_.clear();
        return -1;
    }
    temp_.clear();
    return 0;
}

// Clearing stream_ and temp_ makes later calls, such as the destructor's, do nothing; in direct
// mode temp_ is empty, so only the stream is closed.
void DatabaseWriter::abandon()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temp_.empty()) {
        pendingSet = 0;
        unlink(temp_.c_str());
        temp_.clear();
    }
}

std::string record_type_text(const char* type_name, const char* model)
{
    // With a null model the text is just " Ethernet".
    if (type_name != nullptr && std::strcmp(type_name, "Internal Ethernet") == 0)
        return std::string(model != nullptr ? model : "") + " Ethernet";
    return type_name != nullptr ? type_name : "UNKNOWN";
}

std::string database_text(const PrinterTable& table, bool machine_mode)
{
    std::string out;
    // Machine mode writes only the index of the first record whose type name has one; when none
    // has, the text is empty.
    if (machine_mode) {
        for (size_t i = 0; i < table.count; ++i) {
            int index = print_server_type_index(table.records[i]->type_name);
            if (index >= 0) {
                out = std::to_string(index) + "\n";
                break;
            }
        }
        return out;
    }
    for (size_t i = 0; i < table.count; ++i) {
        const PrinterRecord* r = table.records[i];
        std::string type = record_type_text(r->type_name, r->model);
        // Without a host name the dotted address fills the host field.
        const char* host = r->host != nullptr ? r->host : r->address_text;
        out += database_line(r->address_text, r->key.port, r->read_community, r->write_community,
                             type, host, r->model);
    }
    return out;
}

std::string database_line(const char* address, char port, const char* read_community,
                          const char* write_community, const std::string& type,
                          const char* host, const char* model)
{
    std::string read = community_field(read_community);
    std::string write = community_field(write_community);
    const char* format = "%-16s %c %-10s %-10s %-20s %-35s %s\n";
    // A first call with no buffer measures the line; the second writes it into a string one byte
    // longer for snprintf's terminating zero, which pop_back then removes.
    int n = std::snprintf(nullptr, 0, format, address, port, read.c_str(), write.c_str(),
                          type.c_str(), host, model != nullptr ? model : "");
    std::string line(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&line[0], line.size(), format, address, port, read.c_str(), write.c_str(),
                  type.c_str(), host, model != nullptr ? model : "");
    line.pop_back();
    return line;
}

std::string community_field(const char* community)
{
    std::string text = community != nullptr ? community : "";
    // An empty or null community is written "\x00", so the field is never empty and a split on
    // blanks keeps the fields in place.
    if (text.empty())
        return "\\x00";
    std::string field;
    for (char c : OutsideText(text).fileField().str())
        field += c == ' ' ? std::string("\\x20") : std::string(1, c);
    return field;
}

std::string community_text(const std::string& field)
{
    return ReadWrittenOut(field);
}

void split_database_line(const char* line, std::string fields[], int max_fields, int* count)
{
    int n = 0;
    const char* p = line;
    while (*p != '\0' && n < max_fields) {
        while (*p == ' ' || *p == '\t' || *p == '\n')
            ++p;
        if (*p == '\0')
            break;
        const char* start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n')
            ++p;
        fields[n++].assign(start, static_cast<size_t>(p - start));
    }
    *count = n;
}
