// The bounds on a job's notices and trace lines.
#include "printpath/common/notice_bound.h"

namespace printpath {

bool NoticeBound::take(size_t cost)
{
    if (held_ == 0 && cost <= keep_ - used_) {
        used_ += cost;
        return true;
    }
    held_++;
    return false;
}

bool NoticeBound::take_notice(size_t cost, const std::vector<NoticeText>& lines)
{
    if (take(cost))
        return true;
    last_ = lines;
    return false;
}

void NoticeBound::restart()
{
    used_ = 0;
    held_ = 0;
    last_.clear();
}

}  // namespace printpath
