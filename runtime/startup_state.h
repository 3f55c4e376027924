// Switches that start-up sets and the rest of the main program reads: the
// global options' flags, the front end's no-GUI answer and whether the
// lists and the main menu tree stand.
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

// The about text built once at start-up (several lines separated by line
// feeds); supplied by the main program's start-up.
const char* GetAboutString();
