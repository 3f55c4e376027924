// Recording ShowMessage and file helpers of the data-model tests.
#include "tests/unit/model/support.h"

#include <stdlib.h>

#include <fstream>

#include "runtime/nls.h"

std::vector<ShownMessage>& shownMessages()
{
    static std::vector<ShownMessage> messages;
    return messages;
}

void clearShownMessages()
{
    shownMessages().clear();
}

void ShowMessage(const char* text, int kind, const char* tag, const char* extra)
{
    shownMessages().push_back({text ? text : "", kind, tag ? tag : ""});
}

std::string makeTempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/model_test.XXXXXX";
    char* made = mkdtemp(&pattern[0]);
    return made ? std::string(made) : std::string();
}

void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

#include <filesystem>

void removeTree(const std::string& path)
{
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}

// The client library calls this before every send; nothing polls here.
void SchedulePollServer() {}
