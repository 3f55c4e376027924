// msgquote: shows a catalog message for shell scripts: the formatted message,
// its raw text, number, symbolic name or the reference prefix, on standard
// output, standard error or both. Exit status 0, or 1 for a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "runtime/nls.h"

namespace {

constexpr int MAX_ARGS = 100;
constexpr size_t OUTPUT_BUFFER = 1024;

bool quiet = false;

struct Flags {
    bool prefix = false, raw = false, number = false, name = false, message = false;
    bool toStdout = false, toStderr = false;
};

// Writes one output literally to the chosen streams, standard output first.
void emit(const Flags& f, const std::string& text)
{
    if (f.toStdout) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    }
    if (f.toStderr)
        std::fputs(text.c_str(), stderr);
}

[[noreturn]] void usage(int which)
{
    std::printf("Usage: %d\n", which);
    std::exit(1);
}

// The built-in text between double quotes, each line feed written as "\n".
std::string quoted_text(const char* text)
{
    std::string out = "\"";
    for (const char* p = text ? text : ""; *p; p++) {
        if (*p == '\n')
            out += "\\n";
        else
            out += *p;
    }
    out += "\"";
    if (out.size() > OUTPUT_BUFFER - 2)
        out.resize(OUTPUT_BUFFER - 2);
    return out + "\n";
}

// One conversion of a value, as long as it comes: an output is never cut,
// so that no character of the locale is cut in two. It ends at a zero byte
// (the "%c" of an empty argument), as the text it goes into does.
template <typename T>
std::string formatted(const std::string& spec, T value)
{
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(&out[0], out.size(), spec.c_str(), value);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Formats text with the message arguments, converting each argument to what
// its conversion takes: a number for %d, a character for %c, a text for %s.
std::string format_message(const char* text, char* const* args, int nargs)
{
    std::string out;
    int next = 0;
    auto arg = [&]() -> const char* { return next < nargs ? args[next++] : ""; };
    for (const char* p = text ? text : ""; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        const char* start = p++;
        while (*p && std::strchr("-+ #0'123456789.", *p))
            p++;
        std::string length;
        while (*p && std::strchr("hlLqjzt", *p))
            length += *p++;
        if (*p == '\0') {
            out.append(start);
            break;
        }
        char conv = *p++;
        std::string spec(start, p);
        // The conversion's flags, width and precision, without its length and letter.
        std::string base = spec.substr(0, spec.size() - 1 - length.size());
        switch (conv) {
        case 'd': case 'i':
            out += formatted(base + "ld", std::strtol(arg(), nullptr, 10));
            break;
        case 'u': case 'x': case 'X': case 'o':
            out += formatted(base + "l" + conv, std::strtoul(arg(), nullptr, 10));
            break;
        case 'c':
            out += formatted(base + "c", int((unsigned char)arg()[0]));
            break;
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
            out += formatted(base + conv, std::strtod(arg(), nullptr));
            break;
        case 's':
            out += formatted(base + "s", arg());
            break;
        default:  // a conversion that takes no text from the user
            out += spec;
            break;
        }
    }
    return out;
}

// msgquote's own ShowMessage: the text on standard error unless quiet.
void show_message(const char* text, int kind, const char* tag, const char* extra)
{
    if (!quiet && text)
        std::fputs(text, stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    SetMessageSink(show_message);
    if (argc > 1 && std::strcmp(argv[1], "-q") == 0)
        quiet = true;
    NLSOpenCatalog(1);
    char* args[MAX_ARGS] = {};

    Flags f;
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, "qpemns12")) != -1) {
        switch (c) {
        case 'q': quiet = true; break;
        case 'p': f.prefix = true; break;
        case 's': f.raw = true; break;
        case 'n': f.number = true; break;
        case 'e': f.name = true; break;
        case 'm': f.message = true; break;
        case '1': f.toStdout = true; break;
        case '2': f.toStderr = true; break;
        default: usage(1);
        }
    }
    if (!f.number && !f.raw && !f.name && !f.prefix)
        f.message = true;
    if (!f.toStderr)
        f.toStdout = true;

    if (optind >= argc)
        usage(2);
    const char* id = argv[optind++];
    int n = std::atoi(id);
    if (n == 0)
        n = NLSNumberOfName(id);
    if (n < NLS_FIRST || n > NLS_HIGHEST) {
        std::printf("Incorrect ID number %d\n", n);
        usage(3);
    }
    int nargs = 0;
    for (; optind < argc && nargs < MAX_ARGS; optind++)
        args[nargs++] = argv[optind];

    if (f.prefix)
        emit(f, std::string(NLSReferencePrefix()) + "\n");
    if (f.raw)
        emit(f, quoted_text(NLSFallbackText(n)));
    if (f.number)
        emit(f, std::to_string(n) + "\n");
    if (f.name) {
        const char* name = NLSSymbolicName(n);
        emit(f, std::string(name ? name : "(null)") + "\n");
    }
    if (f.message)
        emit(f, format_message(NLSText(n), args, nargs));
    return 0;
}
