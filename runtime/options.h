// Options of the main program: finding and taking flags out of the argument
// vector (prefix match from argument 1 on), the option rows of the commands
// (their interpreter is the main program's, program/option_interpreter.h)
// and host specifications.
#pragma once

// Index of the first argument from argument 1 on that begins with flag;
// -1 when there is none.
int FindFlag(int* argc, char** argv, const char* flag);
// The flag's value (next argument when the flag stands alone and the next
// argument does not begin with "-", else the rest of the same argument), a
// new text the caller frees; flag and value are taken out. Null without a
// value (the flag is still taken out) or when the flag is absent.
char* TakeFlagValue(int* argc, char** argv, const char* flag);
// The same value, taking nothing out.
char* PeekFlagValue(int* argc, char** argv, const char* flag);
void RemoveArgs(int* argc, char** argv, int index, int n);

struct OptionDescriptor;
// A list of row references ended by null.
using OptionList = const OptionDescriptor* const*;

struct OptionDescriptor {
    const char* flag;
    const char* tag;    // ParamList name, or null
    const char* value;  // value of a switch, default of an optional value
    int kind;           // 0 to 16, see InterpretOptions
    OptionList sub;     // sub-list of kinds 14 to 16, or null
};

// Splits a host specification host[:port][:read[:write[:name]]] in place;
// the communities default to the built-in community; *name may be null.
// The three outputs are new texts the caller frees.
void ParseHostSpec(char* text, char** read_community, char** write_community, char** name);
