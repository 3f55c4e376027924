// ShowNode: the display mode that decides, then the node kind's operation
// of that mode's front end.
#include "model/show_node.h"

#include "model/nodes.h"
#include "runtime/display.h"
#include "runtime/nls.h"

void ShowNode(NodePtr* node)
{
    if (node == nullptr)
        return;
    int mode = GetDisplayMode();
    if (node->kind == MESSAGE && node->data != nullptr) {
        int kind = static_cast<MessageNode*>(node->data)->kind;
        if (kind != MESSAGE_CONFIRM && kind != MESSAGE_QUESTION)
            mode = GetSavedDisplayMode();
    }
    const FrontEndOps* ops = FrontEndOfMode(mode);
    if (ops != nullptr && ops->show_node != nullptr)
        ops->show_node(node);
}
