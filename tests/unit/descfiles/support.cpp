// Recording ShowMessage and the install root of the description-file tests.
#include "tests/unit/descfiles/support.h"

#include <stdlib.h>

#include <filesystem>

#include "runtime/nls.h"

namespace fs = std::filesystem;

// Kept as a function-local static so the list is built on its first call, whatever order the
// program's static objects are initialised in.
std::vector<std::string>& shownMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

// Records only the text, with a null text stored as an empty string; the kind, tag and extra
// arguments are not kept.
void test_show_message(const char* text, int kind, const char* tag, const char* extra)
{
    shownMessages().push_back(text ? text : "");
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

std::string makeInstallRoot()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/descfiles.XXXXXX";
    // mkdtemp replaces the six X's in the string's own buffer, so pattern becomes the created
    // directory's path; if it fails, the caller gets an empty root, which removeInstallRoot skips.
    if (!mkdtemp(&pattern[0]))
        return "";
    fs::path pixmap = fs::path(pattern) / "usr/corvane/etc/pixmap";
    fs::create_directories(pixmap);
    fs::path source(DESCFILES_SOURCE_DIR);
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        if (!item.is_regular_file() || item.path().extension() != ".def")
            continue;
        fs::path target = pixmap / fs::relative(item.path(), source);
        fs::create_directories(target.parent_path());
        fs::copy_file(item.path(), target);
    }
    return pattern;
}

void removeInstallRoot(const std::string& root)
{
    std::error_code ignored;
    if (!root.empty())
        fs::remove_all(root, ignored);
}
