// InterpretOptions: walks a command's option rows against the argument
// vector, fills the ParamList, reports missing and unknown flags, and runs
// the non-interactive install of the device and queue commands.
#include "program/option_interpreter.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/pending.h"
#include "program/printer_selection.h"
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

// Kinds 4 to 7 once the flag is present: flag and value taken out; false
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

// Kinds 10 and 11 once the flag is present at index i.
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
        int kind = row->kind;
        bool next = true;  // go on with the next row of the current list
        switch (kind) {
        case 0:
            NLSShow(msg::GENMissingFlags, MESSAGE_ERROR, "MF", nullptr, ProgramName());
            error = true;
            break;
        case 1:
        case 2:
        case 3:
            if (!present) {
                if (kind == 3) {
                    missing_flag(row, "MNA");
                    error = true;
                }
                break;
            }
            RemoveArgs(argc, argv, i, 1);
            add_pair(row, nullptr);
            if (kind == 1)
                rows = nullptr;  // a kind-1 row ends the walk
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            if (!present) {
                if (kind >= 6) {
                    missing_flag(row, "MF");
                    error = true;
                }
                break;
            }
            error = !take_value(argc, argv, row, kind == 5 || kind == 7);
            break;
        case 10:
        case 11:
            if (!present) {
                if (kind == 11) {
                    missing_flag(row, "MF");
                    error = true;
                }
                break;
            }
            error = !take_pairs(argc, argv, row, i);
            break;
        case 12:
        case 13:
            TakePrinterSelection(argc, argv);
            break;
        case 14:
        case 15:
        case 16:
            if (!present) {
                if (kind == 15) {
                    missing_flag(row, "MF");
                    error = true;
                    break;
                }
                if (kind == 14)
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
        default:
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
    if (operation() <= 3)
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
