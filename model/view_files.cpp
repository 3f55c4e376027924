// Printer view files.
//
//   line 1   "QVprtView"
//   line 2   "VER 1.00"
//   line 3   "SERVER=" and the Corvane server's host name
//   line 4   "NICKNAME=" (left empty)
//   line 5.. printer addresses "a.b.c.d[:p]" (view_address: "a.b.c.d:#9100"
//            for a raw port, "a.b.c.d:#none" for none), read as
//            blank-separated tokens
//
// A name without "/" is a file in "<home>/.corvane", the home directory of
// the user who started the program (from the password database), or, when
// there is none of that name there, in the working directory. Files are
// never followed through a symbolic link and a new file never replaces an
// old one; they are opened with the rights of the user who started the
// program, and only a regular file is read.
#include "model/view_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/caller_file.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/privilege.h"

namespace {

constexpr size_t kTokenMax = 255;
const char* homeOverride = nullptr;

bool hasSlash(const char* name)
{
    return std::strchr(name, '/') != nullptr;
}

// Opened with the rights of the user who started the program: a regular
// file only.
FILE* openForReading(const std::string& path)
{
    UniqueFd fd;
    if (OpenCallerFile(path, O_RDONLY, 0, fd) != SYSTEM_FILE_OK)
        return nullptr;
    FILE* f = fdopen(fd.get(), "r");
    if (f)
        fd.release();
    return f;
}

// One line without its line end; false at the end of the file.
bool readLine(FILE* f, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (line.size() < 4096)
            line += char(c);
    return c != EOF || !line.empty();
}

}  // namespace

void set_view_home_directory(const char* directory)
{
    homeOverride = directory;
}

std::string view_home_directory()
{
    if (homeOverride)
        return homeOverride;
    struct passwd* pw = getpwuid(StartingUserId());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

void write_view_header(FILE* stream, const char* server_host)
{
    std::fprintf(stream, "QVprtView\nVER 1.00\nSERVER=%s\nNICKNAME=\n",
                 server_host ? server_host : "");
}

FILE* open_view_file(const char* name)
{
    std::string path = name ? name : "";
    std::string home = view_home_directory();
    if (!hasSlash(path.c_str()) && !home.empty()) {
        std::string inHome = home + "/.corvane/" + path;
        struct stat st;
        if (lstat(inHome.c_str(), &st) == 0)
            path = inHome;
    }
    // The message names the path tried last.
    FILE* f = openForReading(path);
    if (!f)
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_INFO, "ANF", nullptr, OutsideText(path).terminal());
    return f;
}

int read_view_file(const char* name, std::vector<std::string>* addresses, std::string* server,
                   int header_only)
{
    FILE* f = open_view_file(name);
    if (!f)
        return 0;
    std::string line;
    if (!readLine(f, line) || line != "QVprtView" || !readLine(f, line) || line != "VER 1.00") {
        NLSShow(msg::GENInvalidFile, MESSAGE_INFO, "ANF", nullptr, OutsideText(name).terminal());
        std::fclose(f);
        return 0;
    }
    readLine(f, line);
    size_t eq = line.find('=');
    if (server)
        *server = eq == std::string::npos ? "" : line.substr(eq + 1, 254);
    if (header_only) {
        std::fclose(f);
        return 1;
    }
    readLine(f, line);
    std::string token;
    int c;
    do {
        c = std::fgetc(f);
        if (c == EOF || std::strchr(" \t\r\n\f\v", c)) {
            // Tokens too long to be an address are left out.
            if (!token.empty() && token.size() <= kTokenMax && addresses &&
                addresses->size() < kViewFileMaxAddresses)
                addresses->push_back(token);
            token.clear();
        } else {
            token += char(c);
        }
    } while (c != EOF);
    std::fclose(f);
    return 1;
}

FILE* create_view_file(const char* name)
{
    std::string path = name ? name : "";
    std::string home = view_home_directory();
    if (!hasSlash(path.c_str()) && !home.empty()) {
        std::string dir = home + "/.corvane/";
        struct stat st;
        if (stat(dir.c_str(), &st) != 0) {
            if (mkdir(dir.c_str(), 0700) != 0) {
                std::printf("ERROR: Could not create the %s directory.\n", OutsideText(dir).terminal().c_str());
                return nullptr;
            }
            std::printf("The directory, %s, has been created.\n", OutsideText(dir).terminal().c_str());
        }
        path = dir + path;
    }
    UniqueFd fd;
    SystemFile r = OpenCallerFile(path, O_WRONLY | O_CREAT | O_EXCL, 0666, fd);
    if (r != SYSTEM_FILE_OK) {
        if (r == SYSTEM_FILE_FAILED && errno == EEXIST)
            std::printf("The file, %s, already exists\n", OutsideText(path).terminal().c_str());
        return nullptr;
    }
    FILE* f = fdopen(fd.get(), "w");
    if (f)
        fd.release();
    return f;
}
