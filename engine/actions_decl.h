// What the engine's tables use of the device, queue, BOOTP and spooler-status
// actions and of the virtual device and queue store: the next-functions the
// definition databases name, and the listers and checks of the store and the
// spooler.
#pragma once

// ---- next-functions -------------------------------------------------------------
void install_device();
void install_queue();
void popErrorNodeStack();
void remove_que_dev_quest();
void remove_que_dev();
void show_que_dev();
void change_dev_or_que();
void add_bootp_entry();
void lpc_status();

// ---- store and spooler ------------------------------------------------------------
#include "engine/spooler.h"
#include "engine/vstore.h"
