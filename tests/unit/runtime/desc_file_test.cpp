// desc.file, the descriptions of the printer definition databases, and the
// small file utilities of its module.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "model/desc_file.h"
#include "model/pairs.h"
#include "runtime/file_utils.h"
#include "runtime/string_vector.h"

namespace {

// Reads the whole file at p into one string, so the tests can compare the desc file byte for byte
// after each change.
std::string slurp(const std::string& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DescFile, ReadTakeAndSet)
{
    // The pid in the name keeps parallel runs apart. The content covers a line without '=', a
    // value that holds " = " and a last line with no newline.
    std::string path = "/tmp/spine_desc_" + std::to_string(getpid());
    std::ofstream(path) << "a.b=Printer A\nno equals sign\nb.b=B = two\nlast.b=no newline";
    // Points the module at the temporary file; it is set back to nullptr at the end.
    SetDescFilePathForTest(path.c_str());
    ReadDescFile();
    // The taken value is heap memory the caller frees. The line is split at its first '=' only, so
    // "B = two" keeps its inner sign, and a second take of the same key gives nullptr.
    char* b = RemoveDescEntry("b.b");
    EXPECT_STREQ(b, "B = two");
    std::free(b);
    EXPECT_EQ(RemoveDescEntry("b.b"), nullptr);
    char* last = RemoveDescEntry("last.b");
    EXPECT_STREQ(last, "no newline");
    std::free(last);
    EXPECT_EQ(RemoveDescEntry("no equals sign"), nullptr);

    EXPECT_EQ(SetDescEntry("a.b", "New A"), 0);
    EXPECT_EQ(SetDescEntry("c.b", "C"), 0);
    // The set writes back every line that has a '=', in order. The line without one is dropped, a
    // known key is replaced where it stands, and a new key goes at the end.
    EXPECT_EQ(slurp(path), "a.b=New A\nb.b=B = two\nlast.b=no newline\nc.b=C\n");
    std::string pairs;
    // DescPairs is a linked list of the same entries in file order.
    for (const PairList* p = DescPairs(); p != nullptr; p = p->next)
        pairs += std::string(p->key) + "=" + p->value + ";";
    EXPECT_EQ(pairs, "a.b=New A;b.b=B = two;last.b=no newline;c.b=C;");
    // A key with '=' or a value with a newline could not be written back as one key=value line, so
    // both give -1.
    EXPECT_EQ(SetDescEntry("bad=name", "x"), -1);
    EXPECT_EQ(SetDescEntry("d.b", "two\nlines"), -1);

    std::string text = path + ".txt";
    std::ofstream(text) << "header\nDESCRIPTION: Laser 9\nrest\n";
    // The text after "DESCRIPTION: " is stored under the base name of the second path plus ".b":
    // "/x/laser9" gives "laser9.b=Laser 9".
    EXPECT_EQ(AddPddDescription(text.c_str(), "/x/laser9"), 0);
    EXPECT_NE(slurp(path).find("laser9.b=Laser 9\n"), std::string::npos);

    // A text file is taken only as a plain file: nothing else is read, and
    // a FIFO is not waited on.
    std::string other = path + ".other";
    std::ofstream(other) << "DESCRIPTION: Other\n";
    struct Case {
        const char* what;
        std::function<void()> make;
    } refused[] = {
        {"a link", [&] { symlink(text.c_str(), other.c_str()); }},
        {"a FIFO", [&] { mkfifo(other.c_str(), 0600); }},
        {"a second link", [&] { link(text.c_str(), other.c_str()); }},
        {"no text after the mark", [&] { std::ofstream(other) << "nothing here\n"; }},
        {"missing", [] {}},
    };
    // Each case starts from an unlinked name, so a FIFO or link left by the case before cannot
    // leak into the next one.
    for (const Case& c : refused) {
        unlink(other.c_str());
        c.make();
        EXPECT_EQ(AddPddDescription(other.c_str(), "/x/other"), -1) << c.what;
        EXPECT_EQ(slurp(path).find("other.b"), std::string::npos) << c.what;
    }
    SetDescFilePathForTest(nullptr);
    unlink(other.c_str());
    unlink(text.c_str());
    unlink(path.c_str());
}

TEST(FileUtils, BaseNamePowerAndAddresses)
{
    // BaseName returns a heap copy of the text after the last '/', or the whole string when there
    // is none.
    char* b = BaseName("/usr/corvane/bin/mkvntdev");
    EXPECT_STREQ(b, "mkvntdev");
    std::free(b);
    b = BaseName("plain");
    EXPECT_STREQ(b, "plain");
    std::free(b);
    EXPECT_EQ(IntPower(10, 3), 1000);
    EXPECT_EQ(IntPower(10, 0), 1);
    // A negative exponent counts as zero: 10 to the power -2 gives 1, as 10 to the power 0 does.
    EXPECT_EQ(IntPower(10, -2), 1);
    const char* dotted = "10.1.2.3";
    // EXPECT_EQ compares pointers here, so a dotted address comes back as the same pointer. A name
    // is resolved, and a name that cannot be resolved gives nullptr.
    EXPECT_EQ(host_to_dotted_address(dotted), dotted);
    EXPECT_STREQ(host_to_dotted_address("localhost"), "127.0.0.1");
    EXPECT_EQ(host_to_dotted_address("no-such-host.invalid"), nullptr);
    EXPECT_STREQ(ServerListPath(), "/usr/corvane/etc/server.list");
}

// Lines of a file, each with its newline, in pieces of at most 1023
// characters; a file that cannot be opened gives -1 and no lines.
TEST(FileUtils, ReadLines)
{
    std::string path = "/tmp/spine_lines_" + std::to_string(getpid());
    std::string longLine(1500, 'x');
    // The 1500 x's come back as 1023 characters, then 477 with the newline. The last line keeps no
    // newline.
    std::ofstream(path) << "one\n" << longLine << "\nlast";
    StringVector* lines = nullptr;
    ASSERT_EQ(ReadLines(path.c_str(), &lines), 0);
    std::vector<std::string> got(lines->items, lines->items + lines->count);
    StringVectorFree(&lines);
    EXPECT_EQ(got, (std::vector<std::string>{"one\n", longLine.substr(0, 1023),
                                             longLine.substr(1023) + "\n", "last"}));
    unlink(path.c_str());
    EXPECT_EQ(ReadLines(path.c_str(), &lines), -1);
    // Even on -1 a vector with count 0 is handed back, and it still has to be freed.
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->count, 0u);
    StringVectorFree(&lines);
}

}  // namespace
