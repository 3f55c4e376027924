// Common set-up of the engine's fuzz targets: a private root for the
// spooler code, and files written there.
#pragma once

#include <initializer_list>
#include <string>

// Makes a private directory that stands for the host's "/" (with the
// folders given, relative to it) and moves the spooler code and its state
// directory there; aborts when it cannot be made.
void fuzz_spooler_root(std::initializer_list<const char*> folders);
// Writes text to a file (a host path), made or emptied first.
void fuzz_write(const std::string& path, const std::string& text);
