// The non-interactive install of the device, queue and BOOTP commands: the
// forms filled from the command line's ParamList.
#pragma once

// Fills the device, queue or BOOTP forms from the ParamList page by page and
// stops at their last step ("install_device()", "install_queue()",
// "add_bootp_entry()"): 0 there, -1 otherwise (message 330 when the forms ran
// out of values or went round in a circle).
int installFromParameters();
