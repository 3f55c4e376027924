// The bounds on a job's notices: how much notice and trace text reaches the
// log (or standard error), and how many notices are written on terminals
// or mailed. What comes past a bound is counted, and the last notice held
// back is kept, so that the end of the job can say how many there were and
// show the last of them: a print server that repeats a condition without
// end cannot fill a disk, a terminal or a mailbox.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "printpath/common/notice_text.h"

namespace printpath {

class NoticeBound {
public:
    explicit NoticeBound(size_t keep) : keep_(keep) {}

    // Takes an item of the given cost (bytes, or 1 a notice): true when it
    // is within the bound. Once one was held back, every later one is too.
    bool take(size_t cost);
    // The same for a notice, which is kept when it is held back.
    bool take_notice(size_t cost, const std::vector<NoticeText>& lines);
    // Items held back so far, and the last notice among them (empty: none).
    unsigned long long held() const { return held_; }
    const std::vector<NoticeText>& last_held() const { return last_; }
    // Starts again for the next job.
    void restart();

private:
    size_t keep_;
    size_t used_ = 0;
    unsigned long long held_ = 0;
    std::vector<NoticeText> last_;
};

}  // namespace printpath
