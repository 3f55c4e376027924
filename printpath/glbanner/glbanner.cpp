// glbanner: writes an HP-GL/2 banner page on standard output from the file,
// user, host, queue and message given (the paper size is not used).
#include "printpath/common/banner_main.h"

int main(int argc, char** argv)
{
    return printpath::banner_main(argc, argv, printpath::BannerKind::Gl);
}
