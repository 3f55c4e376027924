// Test set-up: one operations table registered for every front end, so that
// what a test records reaches it in whatever display mode the code runs.
#pragma once

#include "runtime/display.h"

inline void SetEveryFrontEnd(const FrontEndOps* ops)
{
    for (FrontEnd f : {FRONT_END_X, FRONT_END_CHAR, FRONT_END_STDERR})
        SetFrontEnd(f, ops);
}
