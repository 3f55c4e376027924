// The stack the management program needs: a caller's stack limit below it
// (ulimit -s) is raised, and the program started again under it, before
// anything else runs; where it cannot be raised the program ends saying so.
#pragma once

#include <sys/resource.h>

// Below this soft limit the program does not run safely (the X toolkit
// and the bounded file reads take more than a small stack).
constexpr rlim_t kStackNeeded = 1u << 20;
// What such a limit is raised to: the usual default, or the hard limit
// where that is lower.
constexpr rlim_t kStackWanted = 8u << 20;

// What a program that found limit must do.
enum class StackStep { Enough, Raise, Refuse };
// For the current limits: Enough at or above kStackNeeded (or unlimited),
// Raise (to *raised) where the hard limit allows kStackNeeded, else Refuse.
StackStep StackStepFor(const struct rlimit& limit, rlim_t* raised);

// At the first line of main (argv as main got it): a soft stack limit below
// kStackNeeded is raised and the program executed again from its own file
// with the same arguments, which it then finds enough; where the limit
// cannot be raised or the program not started again, a message on standard
// error and exit status 255.
void EnsureStackLimit(char** argv);
