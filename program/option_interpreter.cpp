// InterpretOptions: walks a command's option rows against the argument
// vector, fills the ParamList, reports missing and unknown flags, and runs
// the non-interactive install of the device and queue commands.
#include "program/option_interpreter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pending.h"
#include "program/printer_selection.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/param_list.h"
#include "runtime/program_mode.h"

namespace {

void add_pair(const OptionDescriptor* row, const char* value)
{
    if (row->tag != nullptr)
        ParamListAdd(row->tag, value ? value : (row->value ? row->value : ""));
}

void missing_flag(const OptionDescriptor* row, const char* tag)
{
    NLSShow(msg::GENMissingFlag, MESSAGE_ERROR, tag, nullptr, ProgramName(),
            row->flag ? row->flag : "");
}

// The value kinds once the flag is present: flag and value taken out; false
// after message 325 when a value is required and missing.
bool take_value(int* argc, char** argv, const OptionDescriptor* row, bool required)
{
    char* value = TakeFlagValue(argc, argv, row->flag);
    if (value == nullptr && required) {
        NLSShow(msg::GENMissingArg, MESSAGE_ERROR, "MA", nullptr, ProgramName(), row->flag);
        return false;
    }
    add_pair(row, value);
    std::free(value);
    return true;
}

// The pair kinds once the flag is present at index i.
bool take_pairs(int* argc, char** argv, const OptionDescriptor* row, int i)
{
    if (i + 1 >= *argc) {
        NLSShow(msg::GENMissingArgs, MESSAGE_ERROR, "MA", nullptr, ProgramName(), row->flag);
        return false;
    }
    for (int k = i + 1; k < *argc; k++) {
        const char* arg = argv[k];
        const char* eq = std::strchr(arg, '=');
        if (eq == nullptr) {
            ParamListAdd(arg, "");
        } else {
            std::string name(arg, (size_t)(eq - arg));
            ParamListAdd(name.c_str(), eq + 1);
        }
    }
    RemoveArgs(argc, argv, i, *argc - i);
    return true;
}

}  // namespace

int ParseOptions(int* argc, char** argv, OptionList list)
{
    ParamListFree();
    bool error = false;
    OptionList rows = list;
    int at = 0;
    while (!error && rows != nullptr && rows[at] != nullptr) {
        const OptionDescriptor* row = rows[at];
        int i = row->flag ? FindFlag(argc, argv, row->flag) : -1;
        bool present = i >= 0;
        OptionKind kind = row->kind;
        bool next = true;  // go on with the next row of the current list
        switch (kind) {
        case OptionKind::EndRow:
            NLSShow(msg::GENMissingFlags, MESSAGE_ERROR, "MF", nullptr, ProgramName());
            error = true;
            break;
        case OptionKind::EndingSwitch:
        case OptionKind::Switch:
        case OptionKind::RequiredSwitch:
            if (!present) {
                if (kind == OptionKind::RequiredSwitch) {
                    missing_flag(row, "MNA");
                    error = true;
                }
                break;
            }
            RemoveArgs(argc, argv, i, 1);
            add_pair(row, nullptr);
            if (kind == OptionKind::EndingSwitch)
                rows = nullptr;
            break;
        case OptionKind::OptionalValue:
        case OptionKind::Value:
        case OptionKind::RequiredFlagOptionalValue:
        case OptionKind::RequiredValue:
            if (!present) {
                if (kind == OptionKind::RequiredFlagOptionalValue ||
                    kind == OptionKind::RequiredValue) {
                    missing_flag(row, "MF");
                    error = true;
                }
                break;
            }
            error = !take_value(argc, argv, row,
                                kind == OptionKind::Value || kind == OptionKind::RequiredValue);
            break;
        case OptionKind::Pairs:
        case OptionKind::RequiredPairs:
            if (!present) {
                if (kind == OptionKind::RequiredPairs) {
                    missing_flag(row, "MF");
                    error = true;
                }
                break;
            }
            error = !take_pairs(argc, argv, row, i);
            break;
        case OptionKind::HostList:
        case OptionKind::HostListAlso:
            TakePrinterSelection(argc, argv);
            break;
        case OptionKind::SubList:
        case OptionKind::RequiredSubList:
        case OptionKind::SubListAlways:
            if (!present) {
                if (kind == OptionKind::RequiredSubList) {
                    missing_flag(row, "MF");
                    error = true;
                    break;
                }
                if (kind == OptionKind::SubList)
                    break;
            } else {
                RemoveArgs(argc, argv, i, 1);
                add_pair(row, nullptr);
            }
            // Continue with the sub-list; the rest of this list is left.
            rows = row->sub;
            at = 0;
            next = false;
            break;
        default:  // any other kind: the next row
            break;
        }
        if (rows == nullptr)
            break;
        if (next)
            at++;
    }
    if (!error && *argc > 1) {
        NLSShow(msg::GENUnknownFlags, MESSAGE_ERROR, "UF", nullptr, ProgramName());
        for (int k = 1; k < *argc; k++)
            NLSShow(msg::GENNextFlag, MESSAGE_ERROR, "NF", nullptr, argv[k]);
        error = true;
    }
    return error ? -1 : 0;
}

int InstallOptions()
{
    // The managers, the lists and changes of print servers and the spooler
    // menu have no forms to fill from their flags.
    const CommandEntry* command = FindCommand(operation());
    if (command != nullptr && (!OnSpooler(*command) || command->verb == VERB_MENU))
        return 0;
    int result = installFromParameters();
    return result == -1 || result > 0 ? -1 : 0;
}

int InterpretOptions(int* argc, char** argv, OptionList list)
{
    if (ParseOptions(argc, argv, list) != 0)
        return -1;
    return InstallOptions();
}
