// The stub module's routines: each does nothing.
#include "runtime/stubs.h"

void StubReleaseText(const char*) {}
void StubOne() {}
void StubTwo() {}
void StubThree() {}
void StubFour() {}
void StubFive() {}
