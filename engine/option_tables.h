// The option tables of the device, queue, BOOTP, list and change commands:
// the option interpreter (runtime/options.h) walks them against a command
// line and stores each option's value under its row's node tag.
#pragma once

#include "runtime/options.h"

extern const OptionList mkvntdevOptions;
extern const OptionList mkvntqueOptions;
extern const OptionList mkbootpOptions;
extern const OptionList lsvntprtOptions;
extern const OptionList chvntprtOptions;

// The one-row selection tables of the other device and queue commands; their
// set-up reads flag and tag of the rows directly.
extern const OptionDescriptor chvntdevDevice;   // "-d" device_name
extern const OptionDescriptor chvntqueQueue;    // "-q" queue_name
extern const OptionDescriptor lsvntdevDevice;   // "-d" device_name
extern const OptionDescriptor lsvntdevLine;     // "-c"
extern const OptionDescriptor lsvntqueQueue;    // "-q" queue_name
extern const OptionDescriptor lsvntqueLine;     // "-c"
extern const OptionDescriptor rmvntdevDevice;   // "-d" device_name
extern const OptionDescriptor rmvntqueQueue;    // "-q" queue_name
