// Helpers of the data-model tests: the recording ShowMessage, temporary
// directories and files, and standard-output capture.
#pragma once

#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    int kind;
    std::string tag;
};

// Messages shown since the last clear.
std::vector<ShownMessage>& shownMessages();
void clearShownMessages();

// A fresh directory under the test's temporary directory.
std::string makeTempDir();
void writeFile(const std::string& path, const std::string& data);

// Runs f with standard output captured; returns what it printed.
template <typename F>
std::string captureStdout(F f);

#include <gtest/gtest.h>

template <typename F>
std::string captureStdout(F f)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Removes a directory tree made by makeTempDir.
void removeTree(const std::string& path);
