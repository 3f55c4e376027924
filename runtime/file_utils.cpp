// BaseName, ReadLines, host_to_dotted_address, GetDecimalChar, IntPower,
// ServerListPath.
#include "runtime/file_utils.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <string>

#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/system_files.h"

// Returns a new malloc'd copy in every case, so the caller always frees it; a null path gives an
// empty text and a path ending in "/" gives an empty text too.
char* BaseName(const char* path)
{
    if (path == nullptr)
        return strdup("");
    const char* slash = std::strrchr(path, '/');
    return strdup(slash ? slash + 1 : path);
}

int ReadLines(const char* path, StringVector** lines)
{
    // The vector is created before the open, so *lines exists for the caller even when -1 is
    // returned.
    StringVectorCreate(lines);
    FILE* f = path ? OpenSystemStream(path, kSystemFileLimit) : nullptr;
    if (f == nullptr)
        return -1;
    char piece[1024];
    // A line longer than the buffer arrives as several entries of up to 1023 characters, and only
    // the last entry ends in the newline.
    while (std::fgets(piece, sizeof piece, f) != nullptr)
        StringVectorAdd(*lines, piece);
    return std::fclose(f) == 0 ? 0 : -1;
}

const char* host_to_dotted_address(const char* text)
{
    // Shared by every call, so a resolved address is overwritten by the next lookup.
    static char dotted[INET_ADDRSTRLEN];
    if (text == nullptr)
        return nullptr;
    struct in_addr a;
    // An address that is already dotted is returned as the caller's own pointer, not copied into
    // the buffer.
    if (inet_pton(AF_INET, text, &a) == 1)
        return text;
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    struct addrinfo* res = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &res) != 0 || res == nullptr)
        return nullptr;
    auto* sin = reinterpret_cast<struct sockaddr_in*>(res->ai_addr);
    // Only the first result of the lookup is used.
    inet_ntop(AF_INET, &sin->sin_addr, dotted, sizeof dotted);
    freeaddrinfo(res);
    return dotted;
}

const char* GetDecimalChar()
{
    static char* decimal = nullptr;
    if (decimal == nullptr)
        decimal = NLSFormat(msg::GENDecimalChar);
    return decimal;
}

long IntPower(long base, int exponent)
{
    long result = 1;
    // An exponent of zero or below leaves the result at 1.
    for (int i = 0; i < exponent; i++)
        result *= base;
    return result;
}

const char* ServerListPath()
{
    // Built once on the first call, so the pointer returned stays valid for the life of the
    // program.
    static std::string path = InstalledPath("/etc", "server.list");
    return path.c_str();
}
