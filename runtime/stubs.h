// The stub module: routines that do nothing, kept where callers expect them.
// StubReleaseText is the X error dialog's release of a text it has shown (the
// text stays owned by its message); the five others have no caller.
#pragma once

void StubReleaseText(const char* text);
void StubOne();
void StubTwo();
void StubThree();
void StubFour();
void StubFive();
