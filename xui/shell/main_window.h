// The main window of every command under X and its registry: menu bar,
// title line, scrolled work area, action bar and message window, the
// letter and panel-cell sizes measured from their fonts, the colours, and
// set_title_text. Built once by create_main_window; other X parts read it.
#pragma once

#include <X11/Intrinsic.h>

void create_main_window(int argc, char** argv);
// The X side of the interface clean-up on the exit path: nothing to do.
void cleanup_x_interface();
// Replaces the title line's text (" " for null; line feeds break lines).
void set_title_text(const char* text);

XtAppContext get_app_context();
Widget get_application_shell();
Widget get_main_shell();       // "shellWindow"
Widget get_scrolled_window();  // "ScrolledWindow": parent of pages and dialogs
Widget get_action_bar();
Widget get_title_label();
unsigned short get_letter_width();
unsigned short get_letter_height();
unsigned short get_letter_baseline();
int get_char_height();  // the operator-panel cell
int get_char_width();
int get_message_window_baseline();
int is_panel_character_layout();
Pixel get_normal_foreground();
Pixel get_normal_background();
Pixel get_error_colour();

// The action-bar buttons (null until made; always null in the full
// manager, whose action bar holds the logo alone).
enum class ActionButton { Accept, SetEntries, Done, Cancel, Next, Prev };
Widget get_action_button(ActionButton which);
void set_action_button(ActionButton which, Widget button);
// Forgets Accept, Cancel, Done, NEXT and PREV (the X start-up, before the
// main window exists).
void clear_action_buttons();

// The arrows' top and bottom offset: letter width x 0.3, truncated.
int arrow_offset(unsigned short letter_width);
