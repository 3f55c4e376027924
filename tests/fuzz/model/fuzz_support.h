// Shared set-up of the data-model fuzz targets: a private product tree under
// a temporary directory, and a silent ShowMessage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The install root and pixmap directory of the private tree (made on first
// use; the data model's directories point there).
const std::string& fuzzRoot();
const std::string& fuzzPixmapDir();
// Writes data to a file of the pixmap directory.
void fuzzWrite(const std::string& name, const uint8_t* data, size_t size);
