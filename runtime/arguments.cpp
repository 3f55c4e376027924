// Argument pool and the saved copy of the arguments.
#include "runtime/arguments.h"

#include <deque>
#include <string>
#include <vector>

namespace {
// A deque, so appending a text never moves the texts already handed out. It is allocated and never
// deleted, so those texts stay valid until the process ends, static destruction included.
std::deque<std::string>& pool()
{
    static auto* p = new std::deque<std::string>();
    return *p;
}
std::vector<std::string>& saved()
{
    static auto* s = new std::vector<std::string>();
    return *s;
}
// Each pooled argument vector stays in place in this deque, so the pointer that PoolArguments
// returned keeps pointing at its data.
std::deque<std::vector<char*>>& vectors()
{
    static auto* v = new std::deque<std::vector<char*>>();
    return *v;
}
}  // namespace

char* ArgumentText(const char* text)
{
    pool().emplace_back(text ? text : "");
    return &pool().back()[0];
}

char** PoolArguments(int argc, char** argv)
{
    vectors().emplace_back();
    auto& v = vectors().back();
    for (int i = 0; i < argc; i++)
        v.push_back(ArgumentText(argv[i]));
    v.push_back(nullptr);
    return v.data();
}

void SaveArguments(int argc, char** argv)
{
    saved().clear();
    for (int i = 0; i < argc; i++)
        saved().emplace_back(argv[i] ? argv[i] : "");
}

void RestoreArguments(int* argc, char** argv)
{
    // Only the shorter of the two counts is restored: with *argc 3 and five saved texts, indices 0
    // to 2 get fresh pooled copies.
    int n = *argc < (int)saved().size() ? *argc : (int)saved().size();
    for (int i = 0; i < n; i++)
        argv[i] = ArgumentText(saved()[i].c_str());
}
