// The server host file: read by the rule for system files and parsed by
// its one grammar.
#include "runtime/server_host_file.h"

#include <cerrno>
#include <cstring>

#include "runtime/nls.h"
#include "runtime/settings.h"
#include "runtime/system_files.h"

namespace {

// The longest piece of a line taken at once.
constexpr size_t kPieceLength = 1023;
// The bound of the file's text: a few lines in practice.
constexpr size_t kServerHostFileLimit = 64 * 1024;
// The errno of the last read that failed.
int lastReadError = 0;

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isSpace(char ch)
{
    return isBlank(ch) || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// The value of a piece whose name is the key: its first word.
std::string firstWord(const std::string& piece, size_t from)
{
    while (from < piece.size() && isBlank(piece[from]))
        ++from;
    size_t end = from;
    while (end < piece.size() && !isSpace(piece[end]))
        ++end;
    return piece.substr(from, end - from);
}

}  // namespace

bool ServerHostOfText(const std::string& text, std::string& host)
{
    const std::string key = runtime_defaults::kServerHostKey;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        size_t lineEnd = nl == std::string::npos ? text.size() : nl;
        size_t pieceEnd = std::min(lineEnd, at + kPieceLength);
        std::string piece = text.substr(at, pieceEnd - at);
        at = pieceEnd == lineEnd ? lineEnd + 1 : pieceEnd;
        size_t eq = piece.find('=');
        if (eq == std::string::npos || piece.compare(0, eq, key) != 0 || eq != key.size())
            continue;
        host = firstWord(piece, eq + 1);
        return !host.empty();
    }
    return false;
}

ServerHostFile ReadServerHostFile(std::string& host)
{
    std::string text;
    switch (ReadSystemFile(runtime_defaults::kServerHostFile, kServerHostFileLimit, text)) {
    case SYSTEM_FILE_OK:
        break;
    case SYSTEM_FILE_MISSING:
        return ServerHostFile::NoFile;
    case SYSTEM_FILE_REFUSED:
        return ServerHostFile::Refused;
    case SYSTEM_FILE_FAILED:
        lastReadError = errno;
        return ServerHostFile::Failed;
    }
    std::string found;
    if (!ServerHostOfText(text, found))
        return ServerHostFile::NoServer;
    host = found;
    return ServerHostFile::Found;
}

std::string ServerHostFileFault(ServerHostFile how)
{
    const char* path = runtime_defaults::kServerHostFile;
    char* text = how == ServerHostFile::Failed
                     ? NLSFormat(msg::GENServerHostFileUnreadable, path, std::strerror(lastReadError))
                     : NLSFormat(msg::GENServerHostFileNoServer, path);
    std::string said = text ? text : "";
    NLSFree(text);
    return said;
}
