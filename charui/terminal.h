// The terminal of the character front end: the size check, the window-change
// handling, raw and cooked input modes, the bell and the erase on the
// terminal, and the reading of typed characters.
#pragma once

// Loads the terminal description; at least 80 columns and 23 lines make the
// display mode full screen (0), anything else leaves it (-1).
int checkTerminal();
// 1 after the last size check found a usable screen.
int screenSizeOk();
// The size of the last description loaded (-1 when unknown).
int terminalColumns();
int terminalLines();

// SIGWINCH only records the change; the input reader handles it.
void installWindowChangeHandler();
// Handles a recorded window change: reloads the description and, when the
// screen became too small, shows message 397 and waits (cooked) for a
// usable size. True when a change was handled: the screen needs drawing.
bool handleWindowChange();
// Waits in cooked mode until a window change brings a usable size; what
// was typed meanwhile is dropped.
void waitForScreenSize();

// Raw mode for single keys; returns the erase character, 0 when the
// terminal cannot be switched. Every entry saves the settings anew. A stop
// (Ctrl-Z) that comes while a reader waits in raw mode is taken by the
// reader: the terminal goes back to its saved settings before the program
// stops, and raw mode comes back when it resumes.
int setRawMode();
// Back to the saved settings: 1 on success, 0 when the request fails. A
// stop recorded and not yet taken stops the program here.
int restoreTerminalMode();
int terminalIsCooked();

void ringBell();
void clearTerminal();
// Erases the character left of the cursor.
void eraseLastCharacter();

// What the reader gives besides a typed character.
// A window change or a resume after a stop was handled: the page needs
// drawing.
constexpr int INPUT_REDRAW = -2;
// A key that sends an escape sequence (arrow, Home, End, Page, function
// key), read whole: no key of the pages.
constexpr int INPUT_SEQUENCE = -3;
// The input ended.
constexpr int INPUT_ENDED = -4;

// The next character typed, INPUT_SEQUENCE or INPUT_ENDED. A recorded
// signal ends the program (terminal restored first), and so does a read
// error (status -1, through the exit routine). A window change, or a stop
// (Ctrl-Z) taken while the terminal is raw, is handled here and, when
// reportRedraw is set, answered with INPUT_REDRAW.
int nextInputCharacter(bool reportRedraw);

// What waitForKeyOrDescriptor found.
constexpr int DESCRIPTOR_READY = 1;
constexpr int KEY_READY = 2;
// Waits until a key is typed (KEY_READY), fd (-1: none) is readable
// (DESCRIPTOR_READY) or timeoutMs (-1: no limit) has passed (0). A window
// change or a stop is handled here and answered with INPUT_REDRAW; a
// recorded signal ends the program as in nextInputCharacter.
int waitForKeyOrDescriptor(int fd, int timeoutMs);
