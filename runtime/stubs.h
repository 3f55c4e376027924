// The stub module: StubReleaseText, the X error dialog's release of a text
// it has shown, does nothing (the text stays owned by its message).
#pragma once

void StubReleaseText(const char* text);
