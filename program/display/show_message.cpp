// The main program's ShowMessage: every catalog message becomes a message
// node; questions, and errors while X is not requested, go on top of the
// navigation state, everything else is shown directly. InstallProgramOutput
// registers it, with the standard-error output, when the program starts.
#include "engine/pending.h"
#include "model/nodes.h"
#include "model/show_node.h"
#include "program/display/display_layer.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/startup_state.h"
#include "runtime/program_mode.h"

namespace {

void show_message(const char* text, int kind, const char* tag, const char* extra)
{
    bool question = kind == MESSAGE_CONFIRM || kind == MESSAGE_QUESTION;
    if (!question)
        extra = nullptr;
    NodePtr* node = create_message_node(tag, kind, text, extra);
    if (node == nullptr)
        return;
    bool onTop = question || (kind == MESSAGE_ERROR && !XRequested());
    if (onTop && IsMemorySetUp()) {
        bool pending = hasPending();
        unsigned char keep = keepPendingTop();
        if (pending)
            pushPending(node);
        else
            pushNode(node);
        ShowNode(node);
        if (question)
            return;
        if (pending) {
            popPending();
            // The answered error leaves the pending node as it found it.
            setKeepPendingTop(keep);
            free_node_ptr(node, 0);
        } else {
            popNode();  // releases the node
        }
        return;
    }
    ShowNode(node);
    free_node_ptr(node, 0);
}

FrontEndOps stderr_table()
{
    FrontEndOps ops = {};
    ops.show_node = ShowNodeOnStderr;
    return ops;
}

}  // namespace

void InstallProgramOutput()
{
    static const FrontEndOps ops = stderr_table();
    SetFrontEnd(FRONT_END_STDERR, &ops);
    SetMessageSink(show_message);
}
