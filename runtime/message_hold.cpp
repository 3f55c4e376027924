// The message hold: a depth count and the messages kept meanwhile.
#include "runtime/message_hold.h"

#include <utility>
#include <vector>

namespace {
int depth = 0;
std::vector<std::function<void()>> held;
}  // namespace

MessageHold::MessageHold()
{
    depth++;
}

MessageHold::~MessageHold()
{
    if (--depth > 0)
        return;
    // A message shown here may be kept by a hold it starts itself.
    std::vector<std::function<void()>> now;
    now.swap(held);
    for (auto& show : now)
        show();
}

void HoldOrShow(std::function<void()> show)
{
    if (depth > 0)
        held.push_back(std::move(show));
    else
        show();
}
