// FindFlag, TakeFlagValue, PeekFlagValue and RemoveArgs.
#include <cstdlib>
#include <cstring>

#include "runtime/options.h"

int FindFlag(int* argc, char** argv, const char* flag)
{
    if (argc == nullptr || argv == nullptr || flag == nullptr)
        return -1;
    size_t len = std::strlen(flag);
    for (int i = 1; i < *argc; i++)
        if (argv[i] != nullptr && std::strncmp(argv[i], flag, len) == 0)
            return i;
    return -1;
}

void RemoveArgs(int* argc, char** argv, int index, int n)
{
    if (index < 0 || n <= 0 || index >= *argc)
        return;
    if (index + n > *argc)
        n = *argc - index;
    for (int i = index; i + n <= *argc; i++)
        argv[i] = argv[i + n];  // moves the ending null too
    *argc -= n;
}

namespace {

// Where the value of a flag is.
enum class ValuePlace { Absent, NextArgument, SameArgument };

// Where the value of the flag at index i is: the rest of the same argument,
// or the next argument unless that is a flag.
ValuePlace value_place(int argc, char** argv, int i, size_t len)
{
    if (std::strlen(argv[i]) > len)
        return ValuePlace::SameArgument;
    if (i + 1 < argc && argv[i + 1] != nullptr && argv[i + 1][0] != '-')
        return ValuePlace::NextArgument;
    return ValuePlace::Absent;
}

char* flag_value(int* argc, char** argv, const char* flag, bool take)
{
    int i = FindFlag(argc, argv, flag);
    if (i < 0)
        return nullptr;
    size_t len = std::strlen(flag);
    char* value = nullptr;
    switch (value_place(*argc, argv, i, len)) {
    case ValuePlace::NextArgument:
        value = strdup(argv[i + 1]);
        if (take)
            RemoveArgs(argc, argv, i, 2);
        break;
    case ValuePlace::SameArgument:
        value = strdup(argv[i] + len);
        if (take)
            RemoveArgs(argc, argv, i, 1);
        break;
    case ValuePlace::Absent:
        if (take)
            RemoveArgs(argc, argv, i, 1);
        break;
    }
    return value;
}

}  // namespace

char* TakeFlagValue(int* argc, char** argv, const char* flag)
{
    return flag_value(argc, argv, flag, true);
}

char* PeekFlagValue(int* argc, char** argv, const char* flag)
{
    return flag_value(argc, argv, flag, false);
}
