// Switches that start-up sets and the rest of the main program reads: the
// global options' flags, the front end's no-GUI answer, whether the lists
// and the main menu tree stand, and the about text.
#pragma once

extern int IgnorePrinterList;  // "-G" or "-h" at start
extern int NoSplash;           // "-W"
extern int NoGui;              // 1 unless the X toolkit runs
extern int ViewFileGiven;      // the full manager started with "-v"
extern int HostListGiven;      // the full manager started with "-h"

void SetNoCache();
int IsNoCache();
unsigned char IsMemorySetUp();
void SetMemorySetUp(unsigned char on);

// The about text that start-up builds once (several lines separated by
// line feeds), kept here (the text is taken over); empty before.
void SetAboutString(char* text);
const char* GetAboutString();
