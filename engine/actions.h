// The next-functions that end the device and queue forms (create, remove,
// show, change), add a BOOTP entry and show the spooler's queue status. The
// engine's next-function table calls them by name.
#pragma once

#include "model/nodes.h"

void install_device();
void install_queue();
void popErrorNodeStack();
void remove_que_dev_quest();
void remove_que_dev();
void show_que_dev();
void change_dev_or_que();
void add_bootp_entry();
void lpc_status();

// A form tree over the pages 0..top of a page stack (a MENU used as an array
// of slots), for the store's readers and writers; view is the caller's.
struct StackView {
    MenuNode menu;
    NodePtr node;
};
NodePtr* stackTree(NodePtr* stack, int top, StackView& view);

// A command that runs from its options (-c) and whose action failed ends
// here with -1; in the menus the page stays for another try.
void endCommandOnFailure();
