// The non-interactive install: the walk that fills the device, queue or BOOTP
// forms page by page from the ParamList of a command line.
#include "engine/install_walk.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/program_mode.h"
#include "runtime/string_vector.h"

namespace {

// The step that ends the forms: the device and queue forms end in their
// install next-function, the BOOTP form in the one that writes the entry.
bool isInstallStep(const char* name, bool bootp)
{
    if (name == nullptr)
        return false;
    if (bootp)
        return std::strcmp(name, "add_bootp_entry()") == 0;
    return std::strcmp(name, "install_queue()") == 0 || std::strcmp(name, "install_device()") == 0;
}

// One page of the walk: sets every tag of the page that the ParamList has a
// value for. False when a value was refused or the tags could not be read.
bool fillPage(NodePtr* page)
{
    StringVector* tags = getNodeTags(page);
    if (tags == nullptr)
        return false;
    bool ok = true;
    for (unsigned i = 0; ok && i < tags->count; ++i) {
        char* value = ParamListTake(tags->items[i]);
        if (value != nullptr && value[0] != '\0') {
            // The page is looked up again: a validator may have shown a message.
            if (setNodeValue(currentNode(), tags->items[i], value) == nullptr)
                ok = false;
        }
        std::free(value);
    }
    StringVectorFree(&tags);
    return ok;
}

}  // namespace

int installFromParameters()
{
    SetSavedDisplayMode(GetDisplayMode());
    SetDisplayMode(DISPLAY_STDERR);
    int op = operation();
    // The make, change and list commands of devices, queues and BOOTP
    // entries walk the make command's forms; change and list replay saved ones.
    const CommandEntry* command = FindCommand(op);
    bool walks = command != nullptr && command->verb != VERB_REMOVE &&
                 (command->object == OBJECT_DEVICE || command->object == OBJECT_QUEUE ||
                  command->object == OBJECT_BOOTP);
    bool device = walks && command->object == OBJECT_DEVICE;
    bool queue = walks && command->object == OBJECT_QUEUE;
    bool bootp = walks && command->object == OBJECT_BOOTP;
    bool swapped = walks && (command->verb == VERB_CHANGE || command->verb == VERB_LIST);
    int result = -1;
    if (walks) {
        if (swapped)
            swapPathStacks();
        setOperation(MakeCommandFor(command->object));
        NodePtr* form = findChildCopy(topMenu(), device  ? "device_name"
                                                 : queue ? "mkvntprtTopNode"
                                                         : "mkbootp()");
        setValidatorOperation(op);
        if (form != nullptr) {
            pushNode(form);
            bool failed = false;
            bool installStep = false;
            bool circle = false;
            std::set<std::string> visited;
            while (!failed && !installStep && ParamListHead() != nullptr) {
                NodePtr* page = currentNode();
                if (page == nullptr) {
                    failed = true;
                    break;
                }
                // A page reached a second time: the forms go round in a
                // circle (or the step went nowhere) and would never end.
                std::string name = page->name ? page->name : "";
                if (!visited.insert(name).second) {
                    circle = true;
                    break;
                }
                if (!fillPage(page)) {
                    failed = true;
                    break;
                }
                const char* next = nextNameOf(currentNode());
                if (isInstallStep(next, bootp))
                    installStep = true;
                else
                    doNext();
            }
            if (!failed && !installStep && isInstallStep(nextNameOf(currentNode()), bootp))
                installStep = true;
            if (!failed && (!installStep || circle))
                NLSShow(msg::GENMissingFlagsOrTags, MESSAGE_INFO, "MFOT", nullptr, ProgramName());
            result = (!failed && installStep && !circle) ? 0 : -1;
        }
        SetDisplayMode(GetSavedDisplayMode());
        setOperation(op);
        if (swapped)
            swapPathStacks();
    } else {
        SetDisplayMode(GetSavedDisplayMode());
    }
    return result;
}
