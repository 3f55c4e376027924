// The per-command set-up of the command forms: each decides from the command
// line whether the command runs to its end from its options (and exits) or
// returns so that its interactive forms open.
#pragma once

// The command forms that run from their options ("-c": mkvntdev, mkvntque,
// mkbootp) check the privilege and their options before the program loads
// its data; a failure ends the program. Start-up calls it; the set-up
// functions then install from the options taken.
void CheckCommandForm(int* argc, char** argv);

void SetUpMkvntdev(int* argc, char** argv);
void SetUpMkvntque(int* argc, char** argv);
void SetUpMkbootp(int* argc, char** argv);
void SetUpRmvntdev(int* argc, char** argv);
void SetUpRmvntque(int* argc, char** argv);
void SetUpChvntdev(int* argc, char** argv);
void SetUpChvntque(int* argc, char** argv);
void SetUpLsvntdev(int* argc, char** argv);
void SetUpLsvntque(int* argc, char** argv);
void SetUpChvntprt(int* argc, char** argv);
void SetUpLsvntprt(int* argc, char** argv);
