// The action bar at the bottom of the main window and its operations: the
// commands' buttons Apply, Accept, Done, the arrows and Cancel (each ends in
// the menu dispatcher with its MenuButtonId), the full manager's logo
// alone; shown, hidden and sensitised together with the matching menu
// items. A hidden button keeps its place (its window is unmapped).
#pragma once

#include <X11/Intrinsic.h>

// The logo label at the left of the bar (stock logo, else "Vantrel").
Widget build_logo_label(Widget bar);
// The logo and the six buttons of program modes 1 to 12.
void build_command_action_bar(Widget bar);

void show_accept_button();
void hide_accept_button();
void show_apply_button();
void hide_apply_button();
void show_done_button();
void hide_done_button();
void show_cancel_button();
void hide_cancel_button();
void show_arrow_buttons();
void hide_arrow_buttons();
void enable_accept();
void disable_accept();
void set_next_sensitive();
void set_next_insensitive();
void set_prev_sensitive();
void set_prev_insensitive();
