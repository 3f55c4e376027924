// parallelsend: copies a print job to a parallel printer port under an
// exclusive lock, without any set-up of the port.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
        case 'f': {
            struct stat st;
            if (stat(optarg, &st) != 0) {
                NLSFPrint(stderr, msg::CATSnofile, prog, optarg);
                NLSFPrint(stderr, msg::CATSparallelusage, prog);
                return -1;
            }
            file = optarg;
            break;
        }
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
    backend_signals();
    if (!file.empty()) {
        d.in_fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (d.in_fd < 0) {
            NLSFPrint(stderr, msg::CATSnofile, prog, file.c_str());
            return -1;
        }
    }
    d.fd = open(d.path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (d.fd < 0) {
        NLSFPrint(stderr, msg::CATScantopen, prog, d.path);
        return -1;
    }
    while (lockf(d.fd, F_LOCK, 0) != 0) {
        if (errno == EINTR) {
            backend_check_signal(d);
            continue;
        }
        NLSFPrint(stderr, msg::CATSexclusivelock, prog, d.path);
        return -1;
    }
    int status = backend_copy(d, 32768);
    if (backend_finish(d) != 0)
        return -1;
    return status;
}
