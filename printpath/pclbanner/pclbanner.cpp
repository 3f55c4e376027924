// pclbanner: writes a PCL 5 banner page on standard
// output from the file, user, host, queue, message and paper size given.
#include "printpath/common/banner_main.h"

int main(int argc, char** argv)
{
    return printpath::banner_main(argc, argv, printpath::BannerKind::Pcl);
}
