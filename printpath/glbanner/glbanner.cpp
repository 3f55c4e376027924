// glbanner: writes an HP-GL/2 banner page on standard output from the file,
// user, host, queue and message given (the paper size is not used).
#include <cstdio>
#include <ctime>
#include <string>

#include "printpath/common/banner.h"

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::printf("Usage: %s file user host queue message paper\n", argv[0]);
        return 0;
    }
    printpath::BannerFields f{argv[1], argv[2], argv[3], argv[4], argv[5], argc > 6 ? argv[6] : ""};
    time_t now = time(nullptr);
    char buf[64];
    std::string page = printpath::gl_banner(f, ctime_r(&now, buf) ? buf : "\n");
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
}
