// Helpers of the engine tests: the recording ShowMessage and display-mode
// operations, definition trees compiled from source text, and a fresh engine
// state (page stacks, pending list, main tree) per test.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

struct NodePtr;

struct ShownMessage {
    std::string text;
    int kind;
    std::string tag;
    std::string extra;
};

// Messages shown since the last reset.
std::vector<ShownMessage>& shownMessages();
// Display operations called since the last reset ("ShowNode:name",
// "HideAcceptAction", ...).
std::vector<std::string>& displayCalls();
void clearRecords();
// The node statuses the fake WaitPageInput answers with, in order (1 forward,
// 0 back); when none is left it ends the process with 10 + the page index.
std::vector<int>& scriptedAnswers();
// The text of message n formatted with the arguments.
std::string formatted(int n, ...);

// A database tree compiled from source and read back; fails the test on a
// compile error.
NodePtr* compileTree(const std::string& source);

// Engine state for one test: empty stacks and pending list, the main menu
// tree from source (none for ""), no device-definition root, operation 0.
class EngineTest : public testing::Test {
protected:
    void SetUpEngine(const std::string& mainSource);
    void TearDown() override;
    // Name of the node being shown, "" for none.
    std::string currentName();
};

std::string makeTempDir();
void writeFile(const std::string& path, const std::string& data);
void removeTree(const std::string& path);
