// Start-up of the main program: StartMain and the steps it runs, the memory
// set-up and its debug clean-up, and the version texts.
#pragma once

[[noreturn]] void StartMain(int argc, char** argv);
void InitProgram(int* argc, char** argv);
void InitMemory();
void FreeAllMemory();
void CreatePrinterLists();
void FreePrinterLists();
void FreeEngineMemory();
void LoadMainMenuTree();
unsigned char VirtualCommandsRegular();
void InitVersion(int* argc, char** argv);
void SetUpCommand(int* argc, char** argv);
void ShowFirstPage();

#include "runtime/startup_state.h"
