// The command names of the main program, the program mode that indexes them
// and the validators' operation number.
#pragma once

constexpr int PROGRAM_SLOTS = 16;

enum ProgramModes : int {
    MODE_CORVANE = 0,
    MODE_LSVNTPRT = 1,
    MODE_CHVNTPRT = 2,
    MODE_VNTPRT = 3,
    MODE_MKVNTDEV = 4,
    MODE_CHVNTDEV = 5,
    MODE_LSVNTDEV = 6,
    MODE_RMVNTDEV = 7,
    MODE_MKVNTQUE = 8,
    MODE_CHVNTQUE = 9,
    MODE_LSVNTQUE = 10,
    MODE_RMVNTQUE = 11,
    MODE_MKBOOTP = 12,
};

const char* const* GetProgramNames();
void FillProgramNames();
// Sets the program mode from *argument0 (a base name): a leading "x" is
// removed (the text replaced by a pooled copy) and sets the X-requested
// byte; an unknown name is message 384 and ProgramExit(-1).
void findProgramIndex(char** argument0);
int programIndex();
// The running command's name; the empty text before the mode is known.
const char* ProgramName();
int validatorOperation();
void setValidatorOperation(int operation);

// Test seam: sets the mode directly.
void SetProgramModeForTest(int mode);
