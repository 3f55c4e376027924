// parallelsend: copies a print job to a parallel printer port under an
// exclusive lock, without any set-up of the port.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "printpath/common/backend.h"
#include "runtime/nls.h"

using namespace printpath;

int main(int argc, char** argv)
{
    const char* prog = argv[0];
    NLSOpenCatalog(1);
    std::string device, file;
    int opt;
    while ((opt = getopt(argc, argv, "d:q:f:o")) != -1) {
        switch (opt) {
        case 'd':
            device = optarg;
            break;
        case 'f':
            if (!backend_file_exists(prog, optarg)) {
                NLSFPrint(stderr, msg::CATSparallelusage, prog);
                return -1;
            }
            file = optarg;
            break;
        case 'q': case 'o':
            break;
        default:
            NLSFPrint(stderr, msg::CATSparallelusage, prog);
            return 1;
        }
    }

    BackendDevice d;
    d.program = prog;
    d.path = device.c_str();
    if (backend_open(d, file) != 0)
        return -1;
    return backend_run(d, 32768);
}
