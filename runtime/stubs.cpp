// The stub module's routine: it does nothing.
#include "runtime/stubs.h"

void StubReleaseText(const char*) {}
