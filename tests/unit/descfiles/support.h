// Helpers of the description-file tests: the recording ShowMessage and an
// install root made from the sources in data/pixmap.
#pragma once

#include <string>
#include <vector>

// Texts of the messages shown since the last clear.
std::vector<std::string>& shownMessages();

// A fresh install root under the temporary directory whose
// usr/corvane/etc/pixmap holds every .def file of data/pixmap as installed.
std::string makeInstallRoot();
void removeInstallRoot(const std::string& root);
