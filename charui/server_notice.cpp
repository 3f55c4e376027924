// The notice that the Corvane server no longer answers, as the character
// screens of the full manager show it: the data model's liveness reports
// set and clear it; the pages draw it.
#include "charui/server_notice.h"

#include <string>

#include "model/model_hooks.h"
#include "model/server_watch.h"
#include "runtime/nls.h"

namespace {

bool silent = false;
bool changed = false;

// The data model's status-line hook: only the server's kinds have a
// character form.
void showServerState(int, int kind)
{
    bool now = silent;
    if (kind == kStatusLineServerSilent)
        now = true;
    else if (kind == kStatusLineServerBack)
        now = false;
    if (now != silent) {
        silent = now;
        changed = true;
    }
}

}  // namespace

void watchServerForNotice()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    ModelHooks hooks = GetModelHooks();
    hooks.update_status_line = showServerState;
    SetModelHooks(hooks);
}

const char* serverNotice()
{
    static std::string text;
    if (!silent)
        return nullptr;
    if (text.empty())
        text = NLSString(msg::QVStatusLineNoServer);
    return text.c_str();
}

bool takeServerNoticeChange()
{
    bool was = changed;
    changed = false;
    return was;
}
