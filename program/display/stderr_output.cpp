// The output of display mode 4 (start-up and command mode): message nodes
// on standard error, with the start-up pause rule; nothing else is drawn.
#include <cstdio>
#include <cstring>
#include <string>

#include "charui/visible.h"
#include "model/nodes.h"
#include "program/display/display_layer.h"
#include "program/server_host.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"

namespace {

// A message for standard error: its own line ends and tabs kept, every
// other control character (from a server reply, a printer's name, ...)
// made visible.
std::string stderr_text(const char* text)
{
    std::string out, piece;
    for (const char* p = text ? text : "";; p++) {
        if (*p == '\0' || *p == '\n' || *p == '\t') {
            out += visibleText(piece.c_str());
            piece.clear();
            if (*p == '\0')
                break;
            out += *p;
        } else {
            piece += *p;
        }
    }
    return out;
}

// The catalog's warning comes before the server host is decided. For a
// command that connects to the server it is no start-up message of its
// own: the English texts are used without a stop, and the two connection
// messages that follow it keep the pause alone.
bool catalogWarningBeforeConnect(const NodePtr* node)
{
    return node->name != nullptr && std::strcmp(node->name, NLS_CATALOG_WARNING_TAG) == 0 &&
           RunningCommand().needs_server;
}

}  // namespace

void ShowNodeOnStderr(NodePtr* node)
{
    bool server = ServerHost(nullptr, nullptr) != nullptr;
    if (node == nullptr || node->kind != MESSAGE || node->data == nullptr)
        return;
    auto* m = static_cast<MessageNode*>(node->data);
    if (m->kind == MESSAGE_CONFIRM || m->kind == MESSAGE_QUESTION)
        return;
    if (catalogWarningBeforeConnect(node)) {
        // neither counted nor a reason to stop
    } else if (StderrMessageCount() > 1 || !server) {
        RequestStartupPause();
    } else {
        CountStderrMessage();
    }
    std::fprintf(stderr, "%s", stderr_text(m->text).c_str());
    std::fflush(stderr);
}
