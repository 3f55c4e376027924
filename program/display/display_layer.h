// The main program's side of the display-mode layer: which front ends the
// build registers, its standard-error output of mode 4 and its ShowMessage.
#pragma once

struct NodePtr;

// Registers the front ends this build links (display_x: X and character;
// display_char: character only), then InstallProgramOutput.
void InstallDisplayLayer();
// Registers the standard-error output and the main program's ShowMessage.
void InstallProgramOutput();
// The output of display mode 4: a message node's text on standard error.
void ShowNodeOnStderr(NodePtr* node);
