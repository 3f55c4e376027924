// Printer database file: the final text, line splitting, and whole-file
// replacement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "discovery/dbfile.h"
#include "discovery/printer_table.h"
#include "runtime/visible.h"
#include "tests/unit/character_set.h"
#include "tests/unit/record_values.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int entries(const std::string& dir)
{
    int n = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && e->d_name[1] != '.'))
            ++n;
    closedir(d);
    return n;
}

TEST(Database, Text)
{
    add_printer("10.0.0.10", 1, "public", "private", 21, "inner.example", "Model 5");
    add_printer("10.0.0.2", 2, "public", "private", 18, nullptr, "W71 right");
    add_printer("10.0.0.2", 1, "public", "a-very-long-community", 18, "h", "W71 left");
    EXPECT_EQ(database_text(printer_table, false),
              "10.0.0.2         1 public     a-very-long-community Halvern W71Xx 3 Port h                                   W71 left\n"
              "10.0.0.2         2 public     private    Halvern W71Xx 3 Port 10.0.0.2                            W71 right\n"
              "10.0.0.10        1 public     private    Model 5 Ethernet     inner.example                       Model 5\n");
    EXPECT_EQ(database_text(printer_table, true), "18\n");
    clear_printer_table();
    EXPECT_EQ(database_text(printer_table, true), "");
    EXPECT_EQ(database_text(printer_table, false), "");
}

TEST(Database, Split)
{
    std::string f[4];
    int n;
    split_database_line("  10.0.0.1\t1   public  private  Halvern  host model text\n", f, 4, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f[0], "10.0.0.1");
    EXPECT_EQ(f[3], "private");
    split_database_line("10.0.0.1 12\n", f, 4, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(f[1], "12");
    split_database_line(" \t\n", f, 4, &n);
    EXPECT_EQ(n, 0);
}

TEST(Database, Replacement)
{
    char tmpl[] = "/tmp/dbfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, path = dir + "/printers.db";
    {
        std::ofstream(path) << "old\n";
    }
    chmod(path.c_str(), 0644);
    {
        DatabaseWriter w;
        ASSERT_EQ(w.open(path.c_str()), 0);
        EXPECT_TRUE(w.existed());
        std::fputs("progress\n", w.stream());
        EXPECT_EQ(read_file(path), "old\n");   // untouched while the run goes on
        w.abandon();
    }
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_EQ(entries(dir), 1);
    {
        DatabaseWriter w;
        ASSERT_EQ(w.open(path.c_str()), 0);
        std::fputs("progress\n", w.stream());
        ASSERT_EQ(w.commit("new\n", true), 0);
    }
    EXPECT_EQ(read_file(path), "new\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), 1);
    {
        DatabaseWriter w;   // dropped without commit: the old file stays
        ASSERT_EQ(w.open(path.c_str()), 0);
    }
    EXPECT_EQ(read_file(path), "new\n");
    EXPECT_EQ(entries(dir), 1);
    DatabaseWriter w;
    EXPECT_EQ(w.open((dir + "/missing/db").c_str()), -1);
    EXPECT_EQ(w.open(dir.c_str()), -1);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// A pipe (or a device such as /dev/null) at the name is written to, never
// replaced by a file.
TEST(Database, PipeIsWrittenNotReplaced)
{
    char tmpl[] = "/tmp/dbfile_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, path = dir + "/fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        DatabaseWriter w;
        ASSERT_EQ(w.open(path.c_str()), 0);
        std::fputs("0", w.stream());
        ASSERT_EQ(w.commit("18\n", true), 0);
    }
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    char buf[64] = {};
    ssize_t n = read(reader, buf, sizeof buf - 1);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "018\n");
    close(reader);
    EXPECT_EQ(entries(dir), 1);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace

// The communities of a record read back from its line as they were given,
// in every locale of the shared list: a blank, a line feed or a tab is no
// field or line of its own, an empty community stays a field, a letter
// whose second byte is "\" is no escape, and a plain reader that takes
// the fields byte by byte reads the same.
TEST(Database, CommunitiesReadBackInEveryLocale)
{
    for (const char* locale : record_values::locales()) {
        ASSERT_NE(locale, nullptr);
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        std::vector<std::string> values = record_values::values();
        values.push_back("");
        for (const std::string& value : values) {
            std::string line = database_line("10.0.0.7", '2', value.c_str(), ("w" + value).c_str(),
                                             "Halvern JQ", "host.lab", "Model X");
            SCOPED_TRACE(std::string(locale) + ": " + line);
            ASSERT_EQ(line.find('\n'), line.size() - 1);
            std::string f[4];
            int n = 0;
            split_database_line(line.c_str(), f, 4, &n);
            ASSERT_EQ(n, 4);
            EXPECT_EQ(f[0], "10.0.0.7");
            EXPECT_EQ(f[1], "2");
            EXPECT_EQ(community_text(f[2]), value);
            EXPECT_EQ(community_text(f[3]), "w" + value);
            std::string plain;
            ASSERT_TRUE(record_values::plain_read(f[2], &plain));
            EXPECT_EQ(plain, value);
        }
    }
}
