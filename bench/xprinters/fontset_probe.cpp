// What the X server spends on the font sets of a face under the locale's
// character type: the X server's processor time (XPID: the server's process)
// and the seconds XCreateFontSet takes for the first font set (every
// character set the server has a font of at the face's size) and for the
// scaled one (every set, scaled where the server must), each made once in
// a server of its own, the requests it sends, and the seconds to work out
// the names (FONTSET_BASES set: the names too). Prints figures; never fails.
//   fontset_probe FONT LEVEL   (LEVEL: first or scaled)
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <X11/Xlib.h>
#include <unistd.h>

#include "xui/shell/locale_faces.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor seconds the process has spent (user and system); -1 when
// it cannot be read.
double processor_seconds(const char* pid)
{
    if (pid == nullptr)
        return -1;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string field;
    long ticks = 0;
    // Fields 14 and 15: user and system time in clock ticks (the name in
    // field 2 holds no blank for an X server).
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i >= 14)
            ticks += std::atol(field.c_str());
    return stat ? double(ticks) / double(sysconf(_SC_CLK_TCK)) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fontset_probe FONT first|scaled\n");
        return 2;
    }
    std::setlocale(LC_ALL, "");
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !XSupportsLocale()) {
        std::printf("no display or no X locale\n");
        return 0;
    }
    int level = std::strcmp(argv[2], "scaled") == 0 ? FONT_SET_SCALED : FONT_SET_FIRST;
    const char* server = std::getenv("XPID");
    auto start = std::chrono::steady_clock::now();
    std::string bases = face_base_names(display, argv[1], level);
    double naming = seconds_since(start);
    if (bases.empty()) {
        std::printf("%s unknown to the display\n", argv[1]);
        return 0;
    }
    char** missing = nullptr;
    int count = 0;
    char* fallback = nullptr;
    XSync(display, False);
    double before = processor_seconds(server);
    start = std::chrono::steady_clock::now();
    unsigned long first = NextRequest(display);
    XFontSet set = XCreateFontSet(display, bases.c_str(), &missing, &count, &fallback);
    XSync(display, False);
    double seconds = seconds_since(start);
    unsigned long requests = NextRequest(display) - first - 1;  // the sync's own
    double spent = processor_seconds(server) - before;
    std::printf("set=%s server=%.3f seconds=%.4f missing=%d naming=%.4f requests=%lu\n",
                argv[2], before < 0 ? -1.0 : spent, seconds, count, naming, requests);
    if (std::getenv("FONTSET_BASES") != nullptr)
        std::printf("bases=%s\n", bases.c_str());
    if (missing != nullptr)
        XFreeStringList(missing);
    if (set != nullptr)
        XFreeFontSet(display, set);
    XCloseDisplay(display);
    return 0;
}
