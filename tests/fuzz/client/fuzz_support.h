// Common set-up of the client library's fuzz targets.
#pragma once

// Loads a tag table with a definition of every type and opens the trace
// (every bit set) on /dev/null; runs once.
void fuzz_setup();
