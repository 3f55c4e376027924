// The top list of the main menu tree (vntprtTopNode) as the running host
// offers it: entries for the virtual commands, for the server and for the
// privileged user come and go by the rules below.
#pragma once

struct ListNode;

// Hides the last four entries unless the virtual commands are installed as
// regular files; without a server, appends "_NS" to the help tag and removes
// the entries whose printer code holds "S"; blanks the entries labelled
// "remove_this_entry" and clears the printer codes that hold "Y"; with a
// server, offers entry 0 only to a privileged user (entry 1 takes its place
// for everyone else) and blanks entry 1. Released texts are freed.
void PruneTopList(ListNode* list, bool virtual_commands_regular, bool server, bool privileged);
