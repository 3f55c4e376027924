// The engine's fuzz targets: messages go nowhere, and with no front end
// registered no node is drawn.
#include "runtime/nls.h"

namespace {
void quiet(const char*, int, const char*, const char*) {}
const bool quietSet = (SetMessageSink(quiet), true);
}  // namespace
