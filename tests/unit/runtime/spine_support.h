// Test support of the runtime's unit tests: a ShowMessage that records,
// and an argument vector built from texts.
#pragma once

#include <string>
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
