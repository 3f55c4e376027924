// Test support of the runtime's unit tests: a ShowMessage that records,
// an argument vector built from texts, and a scratch folder under /tmp.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ShownMessage {
    std::string text;
    int kind;
    std::string tag;
};

std::vector<ShownMessage>& Shown();
std::string ShownText();
// The recording ShowMessage, for a test that records more around it.
void test_show_message(const char* text, int kind, const char* tag, const char* extra);

// Writable argument vector (argv[argc] is null) over owned texts.
struct Args {
    explicit Args(std::vector<std::string> words);
    int argc;
    std::vector<std::string> texts;
    std::vector<char*> argv;
    std::vector<std::string> rest() const;
};

// A folder of the test's own under /tmp (made by makeScratch, gone with
// removeScratch), and files and folders made in it by name.
class ScratchFolder {
protected:
    void makeScratch(const char* stem);
    void removeScratch();
    std::string at(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text);
    // A folder of the given owner (user and group) and mode.
    void folder(const std::string& name, uid_t owner, mode_t mode);
    std::string dir;
};
