// The validated host of the printer forms: one record, replaced by each
// successful printer host check.
#include "model/validated_host.h"

#include "model/nodes.h"

namespace {
HostRecord* held = nullptr;
}  // namespace

void setValidatedHost(HostRecord* host)
{
    if (host == held)
        return;
    if (held != nullptr)
        free_host_record(held);
    held = host;
}

HostRecord* validatedHost()
{
    return held;
}
