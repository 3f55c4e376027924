// The browser setting file: its path under the real user's home directory
// from the password database (not $HOME), reading its first word and
// writing a new path, both without following a link at the file.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "xui/shell/browser.h"

namespace {

constexpr size_t kMaxBrowserPath = 1024;

}  // namespace

std::string real_user_home()
{
    struct passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

std::string browser_setting_path(const std::string& home)
{
    return home.empty() ? "" : home + "/.corvane/.browser";
}

std::string read_browser_setting(const std::string& home)
{
    std::string path = browser_setting_path(home);
    int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "";
    // Enough for a leading run of blanks and the longest accepted word.
    std::string text;
    char buffer[512];
    ssize_t got;
    while (text.size() < 8192 && (got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    size_t from = 0;
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        from++;
    size_t to = from;
    while (to < text.size() && !std::isspace(static_cast<unsigned char>(text[to])))
        to++;
    if (to - from > kMaxBrowserPath)
        return "";
    return text.substr(from, to - from);
}

int write_browser_setting(const char* browser, const std::string& home)
{
    if (home.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::string dir = home + "/.corvane";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    std::string path = dir + "/.browser";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    std::string line = std::string(browser) + "\n";
    ssize_t put = write(fd, line.data(), line.size());
    int saved = errno;
    if (close(fd) != 0 && put >= 0)
        return -1;
    if (put != static_cast<ssize_t>(line.size())) {
        errno = put < 0 ? saved : EIO;
        return -1;
    }
    return 0;
}
