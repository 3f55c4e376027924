// Shared fixture of the spooler store tests: a private root directory that
// stands for the host's /, the messages the code shows, and form trees.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/queue_folder.h"
#include "engine/store_name.h"

struct NodePtr;

// A name as the commands check it, and a queue's folder as they take it,
// for calls below the commands (the name must pass the check).
StoreName storeName(const char* name);
QueueFolder queueFolder(const char* queue);

struct Shown {
    std::string text;
    int kind;
    std::string tag;
    // The spooler calls recorded when the message was shown.
    std::string calls;
};
// Messages shown since the last clear.
std::vector<Shown>& shownMessages();
bool messageShown(const std::string& part);
// Output-node pages shown (their joined lines).
std::vector<std::string>& shownOutputs();

// A form tree: a MENU holding one STRING item per pair (tag, value).
NodePtr* makeTree(const std::vector<std::pair<std::string, std::string>>& values);
void freeTree(NodePtr* tree);

std::string readFile(const std::string& path);
// The names in a directory (without "." and ".."), sorted.
std::vector<std::string> listDir(const std::string& path);
void writeFile(const std::string& path, const std::string& text, int mode = 0644);

// While it lives, files this process writes stop at limit bytes: a write
// beyond fails with EFBIG ("File too large"), as a full disk fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long limit);
    ~FileSizeLimit();

private:
    long old_cur_, old_max_;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Path under the private root.
    std::string at(const std::string& path) const { return root + path; }
    // Installs a fake spooler program at path (under the root) that records
    // its arguments in <root>/calls and prints output for its first
    // argument word from the table (word, output, status).
    void fakeProgram(const std::string& path,
                     const std::vector<std::tuple<std::string, std::string, int>>& answers);
    std::string calls() const { return readFile(root + "/calls"); }
    // An LPRng-like spooler (lpd, lpc, lpq) that knows the queue named
    // known and no other; the calls recorded so far are cleared.
    void spooler(const std::string& known);
    // Where the queue's record of an unfinished command lives (its folder
    // made, root's alone (0700), as the commands make it).
    std::string recordPath(const std::string& queue) const;
    std::string root;
};
