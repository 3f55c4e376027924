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

struct NodePtr;

// Printer-window events told to the front ends since the last clear
// (event numbers; the row's name before ":" when there is a row).
std::vector<std::string>& printerEvents();
// Nodes shown since the last clear, by name.
std::vector<std::string>& shownNodes();
// Called with every node handed to ShowNode, when a test sets it.
extern void (*showNodeHook)(NodePtr* node);

// A UDP socket on loopback that the client library sends its requests to:
// the tests look at what the model asked the server.
class RequestCapture {
public:
    RequestCapture();   // opens the library's socket towards it
    ~RequestCapture();  // closes both
    // "command/sub" of every request datagram that arrived (acknowledged
    // resends and control datagrams left out).
    std::vector<std::string> requests();

private:
    int fd_ = -1;
};
