// Printer selection options. They work on the printer lists of the data
// model, which are not built yet: each says so and ends the program.
#include "program/printer_selection.h"

#include "engine/pending.h"
#include "runtime/options.h"
#include "runtime/program_mode.h"

int ViewFileGiven = 0;
int HostListGiven = 0;

// Without "-v", "-h" and "-G" every known printer is shown; the printer
// lists are still empty then, so there is nothing to do.
void TakePrinterSelection(int* argc, char** argv)
{
    bool view = FindFlag(argc, argv, "-v") >= 0 && programIndex() == MODE_CORVANE;
    if (view || FindFlag(argc, argv, "-h") >= 0 || FindFlag(argc, argv, "-G") >= 0)
        NotBuiltYet("printer selection (\"-v\", \"-h\", \"-G\")");
}

void TakeHostList(int* argc, char** argv, int from_list)
{
    NotBuiltYet("the \"-h\" host list");
}

void TakeDirectHost(int* argc, char** argv)
{
    NotBuiltYet("the \"-G\" printer");
}

int ReadViewFileOption(int* argc, char** argv, int header_only, char** server_name)
{
    NotBuiltYet("reading printer view files");
}

void ReadHostFileOption(int* argc, char** argv)
{
    NotBuiltYet("the \"-F\" host file");
}

void TakeInteractiveSelection(int* argc, char** argv)
{
    NotBuiltYet("the \"-D\" printer preselection");
}
