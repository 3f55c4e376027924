// The lost job: its notice, the end report and the status.
#include "printpath/common/job_end.h"

#include <vector>

#include "printpath/common/connect.h"
#include "printpath/common/notice.h"
#include "printpath/common/program.h"
#include "runtime/nls.h"

namespace printpath {

std::string unprinted_line(long long bytes)
{
    return message_text(msg::CATSdatalost, bytes);
}

void job_lost(int data_fd, long long unacknowledged)
{
    if (data_fd >= 0)
        close_at_once(data_fd);
    std::vector<std::string> more;
    if (unacknowledged > 0)
        more.push_back(unprinted_line(unacknowledged));
    connection_lost_notice(more);
    end_report();
    program_exit(kStatusNotPrinted);
}

}  // namespace printpath
