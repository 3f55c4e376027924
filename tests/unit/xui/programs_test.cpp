// Starting the suite's programs from the menus and the browser setting:
// the argument vectors by menu item, the maker's pages, and the setting
// file as written and read (a scratch home, never the user's).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xui/shell/browser.h"
#include "xui/shell/start_tool.h"

namespace {

using Args = std::vector<std::string>;
// Every expected argument vector begins with the program's full path under this directory, so its
// first element is the program to run.
const std::string kBin = "/usr/corvane/bin/";

TEST(StartTool, ArgumentVectorsByMenuItem)
{
    struct Case {
        int id;
        const char* host;
        Args want;
    };
    // Each case pairs a menu item and a server host with the vector expected for display ":5".
    // Items 57 and 0 expect an empty vector.
    const Case cases[] = {
        {10, "srv", {kBin + "chvntprt", "-S", "srv", "-D", "-p", "-display", ":5"}},
        {11, "srv", {kBin + "chvntprt", "-S", "srv", "-D", "-a", "-display", ":5"}},
        {19, "srv", {kBin + "lsvntprt", "-S", "srv", "-D", "-a", "-display", ":5"}},
        {20, "srv", {kBin + "lsvntprt", "-S", "srv", "-D", "-p", "-display", ":5"}},
        {48, "srv", {kBin + "vntprt", "-S", "srv", "-display", ":5"}},
        {50, "srv", {kBin + "qv_res", "-S", "srv", "-display", ":5"}},
        {52, "srv", {kBin + "qv_qs", "-S", "srv", "-display", ":5"}},
        {55, "srv", {kBin + "qv_action", "-display", ":5"}},
        {56, "srv", {kBin + "qv_pnp", "-display", ":5"}},
        {67, "srv", {kBin + "qv_nps", "-S", "srv", "-display", ":5"}},
        // Without a server host "-S" is left out.
        {20, nullptr, {kBin + "lsvntprt", "-D", "-p", "-display", ":5"}},
        {48, "", {kBin + "vntprt", "-display", ":5"}},
        {57, "srv", {}},
        {0, "srv", {}},
    };
    // The id is printed on failure, since many cases share a host and differ only by id.
    for (const Case& c : cases)
        EXPECT_EQ(tool_arguments(c.id, c.host, ":5"), c.want) << "id " << c.id;
}

TEST(WebPages, MakerPagesOneToSix)
{
    for (int page = 1; page <= 6; page++) {
        const char* address = vendor_page_address(page);
        ASSERT_NE(address, nullptr) << page;
        EXPECT_EQ(std::string(address).rfind("http://", 0), 0u) << address;
    }
    // The values just outside the range, 0 and 7, expect a null address.
    EXPECT_EQ(vendor_page_address(0), nullptr);
    EXPECT_EQ(vendor_page_address(7), nullptr);
}

class BrowserSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X's in place and creates the directory, so each test gets a
        // home of its own.
        char pattern[] = "/tmp/browser_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    // The single quotes keep the path one word for the shell.
    void TearDown() override { std::system(("rm -rf '" + home + "'").c_str()); }
    std::string content()
    {
        std::ifstream in(browser_setting_path(home));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes text straight into the setting file, so read cases can run without going through
    // write_browser_setting.
    void put(const std::string& text)
    {
        // mkdir fails once the directory exists; its result is ignored so put can run once per
        // case.
        mkdir((home + "/.corvane").c_str(), 0700);
        std::ofstream(browser_setting_path(home)) << text;
    }
    std::string home;
};

TEST_F(BrowserSetting, WriteMakesThePrivateDirectoryAndReadTakesTheFirstWord)
{
    EXPECT_EQ(browser_setting_path(home), home + "/.corvane/.browser");
    EXPECT_EQ(browser_setting_path(""), "");
    EXPECT_EQ(read_browser_setting(home), "");  // no file yet
    ASSERT_EQ(write_browser_setting("/usr/bin/web browser", home), 0);
    struct stat st;
    ASSERT_EQ(stat((home + "/.corvane").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits and leaves only the permissions, which must be
    // 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(content(), "/usr/bin/web browser\n");
    // Reading stops at the first blank, so "/usr/bin/web browser" gives "/usr/bin/web".
    EXPECT_EQ(read_browser_setting(home), "/usr/bin/web");
    // Writing the shorter value must leave no tail of the longer one behind.
    ASSERT_EQ(write_browser_setting("/usr/bin/b", home), 0);  // emptied first
    EXPECT_EQ(content(), "/usr/bin/b\n");

    struct Case {
        std::string text, want;
    };
    // The last two cases bound the length: a word of 1024 characters comes back whole, but one of
    // 1025 gives an empty result, even with a blank after it.
    const Case cases[] = {
        {"/opt/b/firefox -new-window\n", "/opt/b/firefox"},
        {"  \t/usr/bin/b\n", "/usr/bin/b"},
        {"", ""},
        {"\n\n", ""},
        {"/" + std::string(1023, 'x'), "/" + std::string(1023, 'x')},
        {"/" + std::string(1024, 'x') + " -x", ""},  // longer than 1024
    };
    for (const Case& c : cases) {
        put(c.text);
        EXPECT_EQ(read_browser_setting(home), c.want) << c.text.substr(0, 40);
    }
}

TEST_F(BrowserSetting, ALinkAtTheSettingFileIsNeitherReadNorWritten)
{
    std::string target = home + "/elsewhere";
    std::ofstream(target) << "/usr/bin/evil\n";
    mkdir((home + "/.corvane").c_str(), 0700);
    // The setting file is made a symbolic link to another file in the scratch home.
    ASSERT_EQ(symlink(target.c_str(), browser_setting_path(home).c_str()), 0);
    EXPECT_EQ(read_browser_setting(home), "");
    // errno is cleared first, so only the write's own failure can leave ELOOP in it.
    errno = 0;
    EXPECT_EQ(write_browser_setting("/usr/bin/b", home), -1);
    EXPECT_EQ(errno, ELOOP);
    // The target must still hold its first line, which shows the write did not follow the link.
    std::ifstream in(target);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "/usr/bin/evil");
}

}  // namespace
