// Where the end of the input leaves the program. Input that ends on a page
// that only shows (a menu, a listing, the printer list) has left as with
// Exit; input that ends in the middle of a task that makes, changes or
// removes something, or before a question or an error was answered, leaves
// the task undone, and the status says so.
#include "charui/prompt.h"

#include "engine/navigation.h"
#include "model/nodes.h"
#include "runtime/command_table.h"

int endOfInputStatus()
{
    NodePtr* node = currentNode();
    if (node != nullptr && node->kind == MESSAGE)
        return -1;
    if (printerActionLoop())
        return -1;
    const CommandEntry* command = FindCommand(operation());
    return command != nullptr ? command->end_of_input_status : -1;
}
