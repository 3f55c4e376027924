// The output of display mode 4 (start-up and command mode): message nodes
// on standard error, with the start-up pause rule; nothing else is drawn.
#include <cstdio>
#include <string>

#include "charui/visible.h"
#include "model/nodes.h"
#include "program/display/display_layer.h"
#include "program/server_host.h"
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

}  // namespace

void ShowNodeOnStderr(NodePtr* node)
{
    bool server = ServerHost(nullptr, nullptr) != nullptr;
    if (node == nullptr || node->kind != MESSAGE || node->data == nullptr)
        return;
    auto* m = static_cast<MessageNode*>(node->data);
    if (m->kind == MESSAGE_CONFIRM || m->kind == MESSAGE_QUESTION)
        return;
    if (StderrMessageCount() > 1 || !server)
        RequestStartupPause();
    else
        CountStderrMessage();
    std::fprintf(stderr, "%s", stderr_text(m->text).c_str());
    std::fflush(stderr);
}
