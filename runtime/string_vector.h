// StringVector: a growable vector of owned texts (500 slots at a time), and
// the name=value parameter list through which a command's options reach the
// code that carries the command out.
#pragma once

#include <cstddef>

struct StringVector {
    char** items;
    unsigned count;
    unsigned capacity;
};

int StringVectorCreate(StringVector** out);
int StringVectorAdd(StringVector* vector, const char* text);
bool StringVectorRemove(StringVector* vector, const char* text);
bool StringVectorContains(const StringVector* vector, const char* text);
void StringVectorFree(StringVector** vector);
void StringVectorSort(StringVector* vector);
int StringVectorAppend(StringVector* target, const StringVector* source);
int StringVectorMove(StringVector* target, StringVector** source);
