// The management server of the main program: which host it is, the connect
// step (register, load the tag definitions) and the server's version texts.
#pragma once

#include <string>

#include "runtime/outside_field.h"

struct HostRecord;

// ServerlessMode: 1 while the program runs without the server.
extern int ServerlessMode;

// Decides once when given both arguments (takes "-S", "-NS" and their
// values out); without them, or later, answers what was decided (null: no
// server).
HostRecord* ServerHost(int* argc, char** argv);
// True when this command connects at start-up: the full manager, lsvntprt
// and chvntprt always; the others when "-S" is given or the server host file
// exists, and "-NS" is not given.
bool WantsServer(int* argc, char** argv);
// The connect step: returns when the link stands or there is no server;
// ends the program with -2 when the link cannot be made.
void ConnectToServer(int* argc, char** argv);
// Unregisters from the server when the connect step registered.
void DisconnectFromServer();
unsigned char ClientRegisterFlag();
// Hands a checked packet size (64 to 8192) to the client library.
void SetPacketSize(int size);
// The server's version text (its first line) and what follows it, kept.
void SetServerVersion(OutsideRef text);
OutsideRef GetServerVersion();
OutsideRef GetServerInternalVersion();
