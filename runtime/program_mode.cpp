// Program-name table (the names of the command table) and program mode.
#include "runtime/command_table.h"
#include "runtime/program_mode.h"

#include <cstring>
#include <string>

#include "runtime/arguments.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/program_exit.h"
#include "runtime/trace_file.h"

namespace {
// FillProgramNames fills these slots from CommandTable; slots from COMMAND_COUNT on stay null.
const char* ProgramNames[PROGRAM_SLOTS] = {};
int ProgramMode = 0;
int ValidatorOperation = 0;
bool modeKnown = false;
}  // namespace

const char* const* GetProgramNames()
{
    return ProgramNames;
}

void FillProgramNames()
{
    // This must run before findProgramIndex, since with every slot null every name is unknown.
    for (int i = 0; i < PROGRAM_SLOTS; i++)
        ProgramNames[i] = i < COMMAND_COUNT ? CommandTable[i].name : nullptr;
}

void findProgramIndex(char** argument0)
{
    std::string as_given = *argument0 ? *argument0 : "";
    // A leading 'x' requests the X front end and is dropped before matching, so "xNAME" is looked
    // up as "NAME".
    if (!as_given.empty() && as_given[0] == 'x') {
        SetXRequested(1);
        *argument0 = ArgumentText(as_given.c_str() + 1);
    } else {
        SetXRequested(0);
    }
    for (int i = 0; i < PROGRAM_SLOTS; i++) {
        if (ProgramNames[i] != nullptr && std::strcmp(ProgramNames[i], *argument0) == 0) {
            // The index serves as both the mode and the validator operation until
            // setValidatorOperation changes the latter.
            ProgramMode = i;
            ValidatorOperation = i;
            modeKnown = true;
            TraceLine("findProgramIndex: program mode %d (%s)\n", i, ProgramNames[i]);
            return;
        }
    }
    // The message shows the name as given, with any leading 'x'; ProgramExit does not return.
    NLSShow(msg::GENProgUnknown, MESSAGE_ERROR, "PU", nullptr, as_given.c_str());
    ProgramExit(-1);
}

int programIndex()
{
    return ProgramMode;
}

const char* ProgramName()
{
    // The name is "" until a mode is known.
    if (!modeKnown || ProgramNames[ProgramMode] == nullptr)
        return "";
    return ProgramNames[ProgramMode];
}

int validatorOperation()
{
    return ValidatorOperation;
}

void setValidatorOperation(int operation)
{
    ValidatorOperation = operation;
}

// Sets up the table and a mode without an argument list.
void SetProgramModeForTest(int mode)
{
    FillProgramNames();
    ProgramMode = mode;
    ValidatorOperation = mode;
    modeKnown = true;
}
