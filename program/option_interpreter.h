// The option interpreter of the main program: a command's option rows
// (runtime/options.h) walked against its command line into ParamList
// entries.
#pragma once

#include "runtime/options.h"

// Walks the rows against the arguments; 0, or -1 after an error message.
int InterpretOptions(int* argc, char** argv, OptionList list);
// Its two halves: the walk (ParamList filled, missing and unknown flags
// reported), and for the device, queue and BOOTP operations the install
// from the ParamList. Each 0, or -1 after an error message.
int ParseOptions(int* argc, char** argv, OptionList list);
int InstallOptions();
