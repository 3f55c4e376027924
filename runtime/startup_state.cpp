// Start-up switches and the about text of the main program.
#include "runtime/startup_state.h"

#include <cstdlib>

int IgnorePrinterList = 0;
int NoSplash = 0;
int NoGui = 0;
int ViewFileGiven = 0;
int HostListGiven = 0;

namespace {
unsigned char noCache = 0;
unsigned char memorySetUp = 0;
char* aboutText = nullptr;
}  // namespace

// Frees the text held before, so a second call replaces it without a leak; text must come from
// malloc, since it is later freed with std::free, and null clears it.
void SetAboutString(char* text)
{
    std::free(aboutText);
    aboutText = text;
}

const char* GetAboutString()
{
    // Null, before any SetAboutString, reads as the empty text.
    return aboutText ? aboutText : "";
}

void SetNoCache()
{
    noCache = 1;
}

int IsNoCache()
{
    return noCache;
}

unsigned char IsMemorySetUp()
{
    return memorySetUp;
}

void SetMemorySetUp(unsigned char on)
{
    memorySetUp = on;
}
