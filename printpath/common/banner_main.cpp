// The banner programs' main: arguments, current time, page on standard output.
#include "printpath/common/banner_main.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "printpath/common/banner.h"

namespace printpath {

int banner_main(int argc, char** argv, BannerKind kind)
{
    bool gl = kind == BannerKind::Gl;
    // HP-GL/2 takes 6 or more arguments counting argv[0] and ignores any past argv[6]; PCL needs
    // exactly 7. The usage line still gives status 0.
    if (gl ? argc < 6 : argc != 7) {
        std::printf("Usage: %s file user host queue message paper\n", argv[0]);
        return 0;
    }
    BannerFields f{argv[1], argv[2], argv[3], argv[4], argv[5], argc > 6 ? argv[6] : ""};
    time_t now = time(nullptr);
    char buf[64];
    // ctime_r needs at least 26 bytes. When it fails, the time is a bare newline, so the time line
    // still ends.
    std::string when = ctime_r(&now, buf) ? buf : "\n";
    std::string page = gl ? gl_banner(f, when) : pcl_banner(f, kind == BannerKind::PclLabeled, when);
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
}

}  // namespace printpath
