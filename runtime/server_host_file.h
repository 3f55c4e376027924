// The server host file of the installation: which host runs the Corvane
// server, for every program that talks to it (the main program's commands,
// lanscout's update mode, netsend). One reader, one grammar, one path.
//
// Layout: text lines, taken in pieces of at most 1023 characters (a longer
// line is several pieces). A piece's name is its text before its first
// "=", taken whole (blanks included). The first piece whose name is exactly
// "qv_server_host" names the server: its value is the first word after the
// "=" (blanks and tabs before it skipped, ending at the next white space).
// Every other piece (comments, other names, no "=") is passed over.
// A file that is there but names no server (or cannot be read) means the
// same in every program: no server is known, said in one message, and no
// default host is put in its place.
#pragma once

#include <string>

// How a look at the server host file ended.
enum class ServerHostFile {
    Found,     // host names the server
    NoFile,    // no file (or no folder on its way)
    NoServer,  // no "qv_server_host" line, or one with an empty value
    Refused,   // refused by the rule for system files: LastPathRefusal() says why
    Failed,    // could not be read (errno)
};

// Reads the server's host from the installation's server host file (by the
// rule of runtime/system_files.h); host is set only when Found.
ServerHostFile ReadServerHostFile(std::string& host);
// The one message for a file that is there but names no server (NoServer)
// or could not be read (Failed, by the last ReadServerHostFile): every
// program says it in these words and takes the file as naming no server.
std::string ServerHostFileFault(ServerHostFile how);
// The server's host in text of that layout; false when none is named.
bool ServerHostOfText(const std::string& text, std::string& host);
