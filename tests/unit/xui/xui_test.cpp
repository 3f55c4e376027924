// Unit tests of the X front end that need no X server.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "model/nodes.h"
#include "xui/pages/pages.h"
#include "xui/printer/menu_tables.h"
#include "xui/shell/browser.h"
#include "xui/shell/child_process.h"
#include "xui/shell/compound_string.h"
#include "xui/shell/file_lists.h"
#include "xui/shell/main_window.h"
#include "xui/shell/message_window.h"
#include "xui/shell/resources.h"
#include "xui/shell/text_registry.h"

namespace {

// A scratch directory removed after each test.
class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X's of the pattern in place and creates the directory;
        // ASSERT_NE stops the setup when it fails, so dir then stays empty.
        char pattern[] = "/tmp/xui_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // Removes the whole tree, including the files, links and subdirectories a test made; single
    // quotes are enough because mkdtemp only puts letters and digits into the name.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Makes a one-byte regular file; the tests look only at whether it exists and what kind of
    // file it is.
    void file(const std::string& name)
    {
        std::ofstream(dir + "/" + name) << "x";
    }
    std::string dir;
};

using FileLists = ScratchDir;

// The results are full paths in byte order, hidden names included. The directory "sub" is left
// out, but "link", a symbolic link to it, stays in. The "x@*" case shows that "@" matches only
// itself.
TEST_F(FileLists, FilesMatchThePatternAndLeaveDirectoriesOut)
{
    for (const char* name : {"a.txt", "b.xpm", ".hidden", "x@y", "c.xpm"})
        file(name);
    mkdir((dir + "/sub").c_str(), 0755);
    ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*", {".hidden", "a.txt", "b.xpm", "c.xpm", "link", "x@y"}},
        {"*.xpm", {"b.xpm", "c.xpm"}},
        {"x@*", {"x@y"}},
        {"nothing*", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        ASSERT_EQ(list_matching_files(dir + "/", c.pattern, &items), 0);
        std::vector<std::string> want;
        for (const std::string& n : c.names)
            want.push_back(dir + "/" + n);
        EXPECT_EQ(items, want) << c.pattern;
    }
}

// If the pattern reached a shell, "owned" would be created. Matched as a plain pattern, it names
// no file, so the list is empty. The mask's "$(...)" is read as a directory name that does not
// exist, so the call returns -1 and still runs nothing.
TEST_F(FileLists, ThePatternIsNeverACommand)
{
    file("a");
    std::vector<std::string> items;
    ASSERT_EQ(list_matching_files(dir, "*; touch " + dir + "/owned", &items), 0);
    EXPECT_TRUE(items.empty());
    EXPECT_NE(access((dir + "/owned").c_str(), F_OK), 0);
    std::vector<std::string> dirs;
    EXPECT_EQ(list_mask_directories("$(touch " + dir + "/owned)/*", &dirs), -1);
    EXPECT_NE(access((dir + "/owned").c_str(), F_OK), 0);
}

// Each of the three masks gives the same list: the subdirectories of the mask's directory,
// whatever its file pattern, plus "." and "..". The file "a.txt" and the link to "sub" are not
// listed.
TEST_F(FileLists, DirectoriesOfTheMaskIncludingDotAndDotDot)
{
    file("a.txt");
    mkdir((dir + "/sub").c_str(), 0755);
    mkdir((dir + "/other").c_str(), 0755);
    ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
    for (std::string mask : {dir + "/*", dir + "/*.txt", dir + "/su*"}) {
        std::vector<std::string> items;
        ASSERT_EQ(list_mask_directories(mask, &items), 0) << mask;
        std::vector<std::string> want = {dir + "/.", dir + "/..", dir + "/other", dir + "/sub"};
        EXPECT_EQ(items, want) << mask;
    }
}

TEST_F(FileLists, LongListsAreNotCutAndMissingDirectoriesFail)
{
    // The names f1000 to f1299 all have the same length; the count of 300 shows the listing keeps
    // every entry.
    for (int i = 0; i < 300; i++)
        file("f" + std::to_string(1000 + i));
    std::vector<std::string> items;
    ASSERT_EQ(list_matching_files(dir, "*", &items), 0);
    EXPECT_EQ(items.size(), 300u);
    // A directory that does not exist makes both listings return -1.
    EXPECT_EQ(list_matching_files(dir + "/none", "*", &items), -1);
    EXPECT_EQ(list_mask_directories(dir + "/none/*", &items), -1);
}

// The link row shows that file_kind follows a symbolic link while is_directory does not: it gives
// 1 only for the real directory. /dev/null, a device, is Other, and so is a path that does not
// exist.
TEST_F(ScratchDir, FileKindAndIsDirectory)
{
    file("plain");
    mkdir((dir + "/sub").c_str(), 0755);
    ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
    // (name, file_kind, is_directory)
    struct Case {
        const char* name;
        FileKind kind;
        int directory;
    };
    const Case cases[] = {{"plain", FileKind::Regular, -1},
                          {"sub", FileKind::Directory, 1},
                          {"link", FileKind::Directory, -1},
                          {"none", FileKind::Other, -1}};
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.name;
        EXPECT_EQ(file_kind(path.c_str()), c.kind) << c.name;
        EXPECT_EQ(is_directory(path.c_str()), c.directory) << c.name;
    }
    EXPECT_EQ(file_kind("/dev/null"), FileKind::Other);
}

TEST(MessageWindow, CursorAdvance)
{
    // (text, advance): the cursor goes to the start of the new text's last
    // line, one character in when the text ends with a line feed.
    const std::pair<const char*, size_t> cases[] = {
        {"abc", 3}, {"abc\n", 1}, {"ab\ncd", 3}, {"a\nb\n", 1}, {"\n", 1}, {"", 0},
        {"\nabc", 4},
    };
    // In the table, every text that ends with a line feed advances by 1, and the empty text by 0.
    for (const auto& c : cases)
        EXPECT_EQ(cursor_advance(c.first), c.second) << '"' << c.first << '"';
}

TEST(MainWindow, ArrowOffsetTruncates)
{
    // 13 maps to 3 while 14 maps to 4, so fractions are dropped, not rounded.
    const std::pair<unsigned short, int> cases[] = {{13, 3}, {14, 4}, {0, 0}, {10, 3}, {7, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(arrow_offset(c.first), c.second) << c.first;
}

// The page state keeps the work area it is given, the text registry the
// current text field.
TEST(PageState, Kept)
{
    // The test only compares Widget values, so two ints give two distinct addresses to cast, and
    // no toolkit object is needed.
    int standIns[2];
    Widget area = reinterpret_cast<Widget>(&standIns[0]);
    Widget field = reinterpret_cast<Widget>(&standIns[1]);
    set_work_area(area);
    EXPECT_EQ(get_work_area(), area);
    // Setting null again leaves the process-wide value as it was found, for later tests.
    set_work_area(nullptr);
    EXPECT_EQ(get_work_area(), nullptr);
    set_current_text_field(field);
    EXPECT_EQ(get_current_text_field(), field);
    set_current_text_field(nullptr);
    EXPECT_EQ(get_current_text_field(), nullptr);
}

// The browser dialog's state word flips between 0 and 1.
TEST(BrowserDialog, StateWordFlips)
{
    // The test compares with the value read first, so it holds whatever earlier tests left;
    // toggling twice restores it.
    int was = browser_state();
    toggle_browser_state();
    EXPECT_EQ(browser_state(), !was);
    toggle_browser_state();
    EXPECT_EQ(browser_state(), was);
}

// A function item's button runs its next-function with its numbers
// (second, first, third); anything else it is given does nothing.
TEST(PageState, FunctionItemActivated)
{
    // The next-function table is set up before an item can run one. The pending list is freed and
    // reset at the end, so later tests start without one.
    initNextFunctions();
    setPendingList(create_node_list(4));
    NodePtr* item = create_node_ptr(
        FUNCTION_ITEM, create_function_item("Info", "popErrorNodeStack()", 1, 2, 3), "Info");
    NodePtr* row = create_node_ptr(TEXT_ROW, create_text_row("x", nullptr, ""), "row");
    // A text row and a null node must both be ignored.
    function_item_activated(nullptr, row, nullptr);
    function_item_activated(nullptr, nullptr, nullptr);
    EXPECT_FALSE(hasPending());
    function_item_activated(nullptr, item, nullptr);
    EXPECT_FALSE(hasPending());
    // The item was built with 1, 2, 3. They come back as group 1, command 2 and index 3, so the
    // second number is the command.
    FunctionItemArguments args = functionItemArguments();
    EXPECT_EQ(args.command, 2);
    EXPECT_EQ(args.group, 1);
    EXPECT_EQ(args.index, 3);
    free_node_ptr(item, 0);
    free_node_ptr(row, 0);
    free_node_list(pendingList());
    setPendingList(nullptr);
}

TEST(CompoundString, NullLineFeedsAndPlainText)
{
    struct Case {
        const char* text;
        int lines;
        const char* back;
    };
    // (text, lines, text of the first line)
    const Case cases[] = {{nullptr, 1, " "}, {"one", 1, "one"}, {"one\ntwo", 2, "one"}};
    for (const Case& c : cases) {
        // A null text gives one line whose text is a single space. For "one\ntwo", XmStringGetLtoR
        // returns only "one", the first line. XtFree releases the returned text and XmStringFree
        // the compound string.
        XmString s = make_compound_string(c.text);
        EXPECT_EQ(XmStringLineCount(s), c.lines);
        char* text = nullptr;
        ASSERT_TRUE(XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text));
        EXPECT_STREQ(text, c.back);
        XtFree(text);
        XmStringFree(s);
    }
}

std::vector<std::string> names(const MenuItemSpec* table)
{
    std::vector<std::string> out;
    // A table ends at the first row with a null name; a row named "" is kept as an empty string.
    for (const MenuItemSpec* r = table; r->name != nullptr; ++r)
        out.push_back(r->name);
    return out;
}

// Every item row of a table and its submenus.
void items(const MenuItemSpec* table, std::vector<const MenuItemSpec*>* out)
{
    // Depth first and in table order, so ids collected from a table keep its row order. Only item
    // rows are kept, but cascades are still walked.
    for (const MenuItemSpec* r = table; r->name != nullptr; ++r) {
        if (r->kind == MENU_ROW_ITEM)
            out->push_back(r);
        if (r->submenu != nullptr)
            items(r->submenu, out);
    }
}

TEST(MenuTables, BarsAndTheirCascades)
{
    EXPECT_EQ(names(kCommandMenuBar), (std::vector<std::string>{"File", "Edit", "MBHelp"}));
    EXPECT_EQ(names(kMainMenuBar), (std::vector<std::string>{"File", "Edit", "View", "Change",
                                                             "Reset", "Manage", "MBHelp"}));
    // Both bars end with the same help menu table; the command bar's Edit cascade is the message
    // window's popup.
    EXPECT_EQ(kCommandMenuBar[2].submenu, kHelpMenu);
    EXPECT_EQ(kMainMenuBar[6].submenu, kHelpMenu);
    EXPECT_EQ(kCommandMenuBar[1].submenu, kMessageWindowPopup);
    EXPECT_EQ(names(kCommandMenuBar[0].submenu),
              (std::vector<std::string>{"Accept", "SetEntries", "Cancel", "Return", "", "Exit"}));
    // Privileged cascades: Change and Reset; Lock and Reset of a printer's popup.
    std::set<std::string> privileged;
    // Only the top-level rows of the two tables are checked for the privileged mark.
    for (const MenuItemSpec* t : {kMainMenuBar, kPrinterPopup})
        for (const MenuItemSpec* r = t; r->name != nullptr; ++r)
            if (r->privileged)
                privileged.insert(r->name);
    EXPECT_EQ(privileged, (std::set<std::string>{"Change", "Reset", "Lock"}));
}

TEST(MenuTables, RowsAreConsistent)
{
    for (const MenuItemSpec* t : {kMainMenuBar, kCommandMenuBar, kPrinterPopup, kWebPagesMenu}) {
        std::vector<const MenuItemSpec*> rows;
        items(t, &rows);
        // Every item row, at any depth, has an id from 1 to 68, is either registered or an empty
        // slot, and has no submenu.
        for (const MenuItemSpec* r : rows) {
            EXPECT_GE(r->id, 1) << r->name;
            EXPECT_LE(r->id, 68) << r->name;
            EXPECT_TRUE(r->registry == MENU_REGISTER || r->registry == MENU_EMPTY_SLOT) << r->name;
            EXPECT_EQ(r->submenu, nullptr) << r->name;
        }
        // Kind and registry must agree for the top-level rows of each table.
        for (const MenuItemSpec* r = t; r->name != nullptr; ++r) {
            if (r->kind == MENU_ROW_SEPARATOR)
                EXPECT_EQ(r->registry, MENU_SEPARATOR_ROW);
            if (r->kind == MENU_ROW_CASCADE)
                EXPECT_EQ(r->registry, MENU_CASCADE_ROW);
            if (r->kind == MENU_ROW_TITLE)
                EXPECT_EQ(r->registry, MENU_TITLE_ROW);
        }
    }
}

TEST(MenuTables, PrinterPopupSlots)
{
    std::vector<const MenuItemSpec*> rows;
    items(kPrinterPopup, &rows);
    std::set<int> emptied, stored;
    for (const MenuItemSpec* r : rows)
        (r->registry == MENU_EMPTY_SLOT ? emptied : stored).insert(r->id);
    EXPECT_EQ(emptied, (std::set<int>{13, 16, 18, 23, 27, 29, 32, 34, 36, 38}));
    EXPECT_EQ(stored, (std::set<int>{21, 22, 25, 49, 51}));
    rows.clear();
    items(kWebPagesMenu, &rows);
    std::vector<int> ids;
    for (const MenuItemSpec* r : rows)
        ids.push_back(r->id);
    EXPECT_EQ(ids, (std::vector<int>{61, 62, 63, 64, 65, 66}));
}

TEST(Resources, TablesAndPaths)
{
    auto rows = [](const BuiltinResource* t) {
        int n = 0;
        // Counts rows up to the one with a null specifier.
        while (t[n].specifier != nullptr)
            n++;
        return n;
    };
    EXPECT_EQ(rows(kGeneralResources), 16);
    EXPECT_EQ(rows(kPanelResources), 7);
    EXPECT_EQ(rows(kAcceleratorResources), 5);
    EXPECT_STREQ(get_picture_dir(), "/usr/corvane/etc/pixmap/icons");
    // The same pointer comes back on each call.
    EXPECT_EQ(get_picture_dir(), get_picture_dir());
    // The catalog language is chosen once per process; a name with a "/"
    // counts as "C".
    setenv("LANG", "../fr", 1);
    EXPECT_EQ(resource_file_path("Corvane"), "/usr/corvane/etc/catalogs/C/Corvane");
}

using ChildProcess = ScratchDir;

// The children of this process that have not been reaped.
int unreaped()
{
    int n = 0;
    siginfo_t info;
    for (;;) {
        // Cleared first so that a WNOHANG call that finds no exited child is seen as si_pid 0. A
        // nonzero return, as when there are no children at all, also ends the count. WNOWAIT only
        // looks, so waitpid below does the reaping.
        info.si_pid = 0;
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return n;
        // Reap it so that the loop moves on, and count it.
        waitpid(info.si_pid, nullptr, 0);
        n++;
    }
}

TEST_F(ChildProcess, StartsLeavesNothingUnreapedAndReportsAFailedExec)
{
    std::string out = dir + "/fds";
    // High numbers, which the listing's own descriptors do not reach.
    int fds_[2];
    ASSERT_EQ(pipe(fds_), 0);
    // Moving the pipe ends to 100 and 101 keeps them apart from the descriptors ls opens. keep is
    // inheritable; hide is marked close-on-exec just below.
    int keep = dup2(fds_[0], 100), hide = dup2(fds_[1], 101);
    close(fds_[0]);
    close(fds_[1]);
    ASSERT_EQ(set_close_on_exec(hide), 0);
    // The listing appears whole (renamed into place), whatever the load.
    std::string script = "ls /proc/self/fd > " + out + ".part && mv " + out + ".part " + out;
    ASSERT_EQ(start_program({"/bin/sh", "-c", script}), StartResult::Started);
    // 3000 polls of 20 ms each is 60 seconds.
    for (int i = 0; i < 3000 && access(out.c_str(), F_OK) != 0; i++)  // a minute at most
        usleep(20000);
    std::ifstream in(out);
    std::set<std::string> fds;
    for (std::string line; std::getline(in, line);)
        fds.insert(line);
    EXPECT_TRUE(fds.count(std::to_string(keep))) << "an ordinary descriptor is inherited";
    EXPECT_FALSE(fds.count(std::to_string(hide))) << "a close-on-exec one is not";
    // No exited child of this process may be left waiting to be reaped.
    EXPECT_EQ(unreaped(), 0);

    // errno is cleared so that ENOENT can only come from the report of the failed exec. An empty
    // argument list gives NoChild.
    errno = 0;
    EXPECT_EQ(start_program({dir + "/no-such-program"}), StartResult::NotExecuted);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(start_program({}), StartResult::NoChild);
    EXPECT_EQ(unreaped(), 0);
    // The two high descriptors are closed, so nothing stays open in the test process.
    close(keep);
    close(hide);
}

}  // namespace
