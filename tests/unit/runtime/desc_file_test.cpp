// desc.file: the descriptions of the printer definition databases.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "model/desc_file.h"
#include "runtime/file_utils.h"

namespace {

std::string slurp(const std::string& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DescFile, ReadTakeAndSet)
{
    std::string path = "/tmp/spine_desc_" + std::to_string(getpid());
    std::ofstream(path) << "a.b=Printer A\nno equals sign\nb.b=B = two\nlast.b=no newline";
    SetDescFilePathForTest(path.c_str());
    ReadDescFile();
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
    EXPECT_EQ(slurp(path), "a.b=New A\nb.b=B = two\nlast.b=no newline\nc.b=C\n");
    EXPECT_EQ(SetDescEntry("bad=name", "x"), -1);
    EXPECT_EQ(SetDescEntry("d.b", "two\nlines"), -1);

    std::string text = path + ".txt";
    std::ofstream(text) << "header\nDESCRIPTION: Laser 9\nrest\n";
    EXPECT_EQ(AddPddDescription(text.c_str(), "/x/laser9"), 0);
    EXPECT_NE(slurp(path).find("laser9.b=Laser 9\n"), std::string::npos);
    SetDescFilePathForTest(nullptr);
    unlink(text.c_str());
    unlink(path.c_str());
}

TEST(FileUtils, BaseNamePowerAndAddresses)
{
    char* b = BaseName("/usr/corvane/bin/mkvntdev");
    EXPECT_STREQ(b, "mkvntdev");
    std::free(b);
    b = BaseName("plain");
    EXPECT_STREQ(b, "plain");
    std::free(b);
    EXPECT_EQ(IntPower(10, 3), 1000);
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(IntPower(10, -2), 1);
    const char* dotted = "10.1.2.3";
    EXPECT_EQ(host_to_dotted_address(dotted), dotted);
    EXPECT_STREQ(host_to_dotted_address("localhost"), "127.0.0.1");
    EXPECT_EQ(host_to_dotted_address("no-such-host.invalid"), nullptr);
}

}  // namespace
