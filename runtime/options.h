// Options of the main program: finding and taking flags out of the argument
// vector (prefix match from argument 1 on), the option rows of the commands
// (their interpreter is the main program's, program/option_interpreter.h)
// and host specifications.
#pragma once

#include <string>

class OutsideText;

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

// What the interpreter does with a row. "Required": a missing flag is an
// error; "taken out": removed from the argument vector.
enum class OptionKind : int {
    EndRow = 0,                     // no flag: reaching it is an error
    EndingSwitch = 1,               // switch taken out, then the walk ends
    Switch = 2,                     // switch taken out
    RequiredSwitch = 3,
    OptionalValue = 4,              // flag and value taken out, value optional
    Value = 5,                      // a value is required when the flag is given
    RequiredFlagOptionalValue = 6,
    RequiredValue = 7,
    Pairs = 10,                     // every argument after the flag is name=value
    RequiredPairs = 11,
    HostList = 12,                  // the printer-selection options, present or not
    HostListAlso = 13,
    SubList = 14,                   // switch taken out, the walk goes on in the sub-list
    RequiredSubList = 15,
    SubListAlways = 16,             // the sub-list is walked also when the flag is absent
};

struct OptionDescriptor {
    const char* flag;
    const char* tag;    // ParamList name, or null
    const char* value;  // value of a switch, default of an optional value
    OptionKind kind;
    OptionList sub;     // sub-list of the sub-list kinds, or null
};

// Splits a host specification host[:port][:read[:write[:name]]] in place;
// the communities default to the built-in community; *name may be null.
// The three outputs are new texts the caller frees, each at most
// kHostFieldMax bytes of whole characters. In a community or name "\\"
// stands for a backslash, "\xNN" for the byte and "\x00" for none, as
// HostSpecField writes them. A community given as the mask (HostSpecMask)
// is null: the host specification does not hold it.
void ParseHostSpec(char* text, char** read_community, char** write_community, char** name);
// A community or name as a field of a host specification (lsvntprt's
// printer records): as a terminal shows it, with no ":", an empty text
// "\x00", never the mask, so that ParseHostSpec reads the text back.
std::string HostSpecField(const OutsideText& text);
// The field of a community withheld from the user ("********"), and
// whether a field is it.
std::string HostSpecMask();
bool HostSpecMasked(const char* field);
