// The server-link seam of the engine: the main program's answers on the
// server host, kept as hooks.
#include "engine/server_link.h"

namespace {
ServerLinkHooks hooks = {};
}  // namespace

void SetServerLinkHooks(const ServerLinkHooks& h)
{
    hooks = h;
}

HostRecord* DecidedServerHost()
{
    return hooks.server_host ? hooks.server_host() : nullptr;
}

bool RunsServerless()
{
    return hooks.serverless && hooks.serverless() != 0;
}
