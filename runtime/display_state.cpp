// State of the display-mode layer: the display mode and its saved copy, the
// X-requested byte, the display name and the start-up pause.
#include <string>

#include "runtime/display.h"

namespace {
int displayMode = DISPLAY_STDERR;
int savedDisplayMode = DISPLAY_STDERR;
int xRequested = 0;
std::string* displayName = nullptr;
int pauseRequested = 0;
int stderrMessages = 0;
}  // namespace

void SetDisplayMode(int mode)
{
    displayMode = mode;
}

int GetDisplayMode()
{
    return displayMode;
}

void SetSavedDisplayMode(int mode)
{
    savedDisplayMode = mode;
}

int GetSavedDisplayMode()
{
    return savedDisplayMode;
}

void SetXRequested(int requested)
{
    xRequested = requested ? 1 : 0;
}

int XRequested()
{
    return xRequested;
}

void SetDisplayName(const char* name)
{
    delete displayName;
    displayName = name ? new std::string(name) : nullptr;
}

const char* GetDisplayName()
{
    return displayName ? displayName->c_str() : nullptr;
}

int StartupPauseRequested()
{
    return pauseRequested;
}

void RequestStartupPause()
{
    pauseRequested = 1;
}

int StderrMessageCount()
{
    return stderrMessages;
}

void CountStderrMessage()
{
    stderrMessages++;
}
