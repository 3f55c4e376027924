// pclbanner: writes a PCL 5 banner page on standard
// output from the file, user, host, queue, message and paper size given.
#include <cstdio>
#include <ctime>
#include <string>

#include "printpath/common/banner.h"

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::printf("Usage: %s file user host queue message paper\n", argv[0]);
        return 0;
    }
    printpath::BannerFields f{argv[1], argv[2], argv[3], argv[4], argv[5], argv[6]};
    time_t now = time(nullptr);
    char buf[64];
    std::string page = printpath::pcl_banner(f, false, ctime_r(&now, buf) ? buf : "\n");
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
}
