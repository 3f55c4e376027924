// ShowMessage of the runtime's unit tests: records every message.
#include "spine_support.h"

#include "runtime/nls.h"

std::vector<ShownMessage>& Shown()
{
    static std::vector<ShownMessage> shown;
    return shown;
}

std::string ShownText()
{
    std::string all;
    for (auto& m : Shown())
        all += m.text;
    return all;
}

void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    Shown().push_back({text ? text : "", kind, tag ? tag : ""});
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

Args::Args(std::vector<std::string> words) : argc((int)words.size()), texts(std::move(words))
{
    for (auto& t : texts)
        argv.push_back(&t[0]);
    argv.push_back(nullptr);
}

std::vector<std::string> Args::rest() const
{
    std::vector<std::string> r;
    for (int i = 0; i < argc; i++)
        r.push_back(argv[i]);
    return r;
}
