// Terminal input and output of the network device installer: the terminal
// learnt from its termcap entry, a character-at-a-time input mode, edited
// answers with an erase key and a bell, and wprintf, which counts lines and
// pauses before the screen would scroll past a page. Without a terminal
// nothing is paged and the terminal settings are left alone.
#pragma once

#include <string>

void init_terminal();
// 1: character-at-a-time input without echo (the user's settings are kept
// once); 0: the user's settings back. Only when standard input, output and
// error are all terminals; 0, or -1 when the settings cannot be changed.
int raw(int mode);
// The user's settings back, from a signal handler (async-signal-safe).
void restoreTerminalFromSignal();
void clearTerminalScreen();
void standoutStart();
void standoutEnd();
// One key, read in raw mode; echoed when echo is 1. -1 at the end of input.
int readOneKey(int echo);
// An answer of at most maximum characters up to a line feed: the erase key
// takes back a character; a character in forbidden, a control character or
// one past the maximum rings the bell. 0, or -1 at the end of input.
int read_line(std::string& answer, size_t maximum, const char* forbidden);
// read_line with the blank refused.
int read_word(std::string& answer, size_t maximum);
// A number of digits (Enter alone gives def; a character of specials gives
// minus its code). 0, or -1 at the end of input.
int read_number(int def, const char* specials, int& value);
// "---Press any key to continue---" in standout, once per wprintf call.
void page_pause();
// Prints text, counting lines and wraps, pausing before the page is full.
void paged_print(const std::string& text, bool lineEnd);
// printf for %d, %s and %% (with flags and width), through paged_print.
int wprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
