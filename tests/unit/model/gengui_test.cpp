// Description files: GenGui size, comment and body rules with their
// messages, and the printer-type table of printers.def.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <vector>

#include "model/gengui.h"
#include "runtime/nls.h"
#include "tests/unit/model/support.h"

namespace {

// Exercises read_def_file and the printer-type table against files written under a fresh temporary
// model root, whose pixmap folder SetUp creates after filling the message table and clearing the
// shown messages. read_def_file returns the quoted strings of the first braced body as an array,
// or null with one shown message that names the file. TearDown calls it with null before the root
// is unset and the tree removed. get_printer_types and its lookups read printers.def from the same
// pixmap folder, and the tests call set_model_root again before writing a new printers.def so the
// next lookup reads that text.
struct GenGuiTest : ::testing::Test {
    std::string root;
    void SetUp() override
    {
        NLSFillTable();
        clearShownMessages();
        root = makeTempDir();
        set_model_root(root.c_str());
        mkdirs(root + "/usr/corvane/etc/pixmap");
    }
    void TearDown() override
    {
        read_def_file(nullptr);
        set_model_root(nullptr);
        removeTree(root);
    }
    static void mkdirs(const std::string& path)
    {
        std::string cmd;
        for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
            mkdir(path.substr(0, at).c_str(), 0755);
        mkdir(path.c_str(), 0755);
    }
    std::string pixmap() const { return root + "/usr/corvane/etc/pixmap"; }
};

// Collects lines until a null array, a null entry or the first empty string.
std::vector<std::string> linesOf(char** lines)
{
    std::vector<std::string> out;
    for (; lines && *lines && **lines; ++lines)
        out.push_back(*lines);
    return out;
}

TEST_F(GenGuiTest, BodyAndCommentRules)
{
    using V = std::vector<std::string>;
    struct {
        const char* what;
        std::string text;  // the file's last byte is dropped by the reader
        bool ok;
        V lines;
    } cases[] = {
        {"plain", "{ \"a\", \"b\" }\n", true, V{"a", "b"}},
        {"strings outside the body", "\"x\" { \"a\" } \"y\"\n", true, V{"a"}},
        {"brace inside a comment", "/* { \"no\" } */ { \"a\" }\n", true, V{"a"}},
        {"closing brace inside a string", "{ \"a}b\" }\n", true, V{"a}b"}},
        {"nested comment", "{ /* x /* y */ \"hidden\" */ \"a\" }\n", true, V{"a"}},
        {"stray comment end", "*/ { \"a\" */ \"b\" }\n", true, V{"a", "b"}},
        {"comment opener in a string", "{ \"/*\" \"a\" }\n", true, V{"/*", "a"}},
        {"string over two lines", "{ \"a\nb\" }\n", true, V{"a\nb"}},
        {"further braces ignored", "{ { \"a\" }\n", true, V{"a"}},
        {"empty string ends the lines", "{ \"a\" \"\" \"b\" }\n", true, V{"a"}},
        {"zero byte ends the text", std::string("{ \"a\" }\0junk", 12), true, V{"a"}},
        {"empty file", "", false, V{}},
        {"no opening brace", "\"a\"\n", false, V{}},
        {"no closing brace", "{ \"a\"\n", false, V{}},
        {"closing brace is the last byte", "{ \"a\" }", false, V{}},
        {"string without closing quote", "{ \"a }\n", false, V{}},
    };
    std::string path = pixmap() + "/test.def";
    // Each case rewrites the same file and clears the messages first, so only the case's own
    // message, if any, is checked.
    for (auto& c : cases) {
        writeFile(path, c.text);
        clearShownMessages();
        char** lines = read_def_file(path.c_str());
        EXPECT_EQ(lines != nullptr, c.ok) << c.what;
        EXPECT_EQ(linesOf(lines), c.lines) << c.what;
        // Success shows nothing; every corrupt text shows exactly one info message tagged 'GenGui
        // is corrupt'.
        if (c.ok) {
            EXPECT_TRUE(shownMessages().empty()) << c.what;
        } else {
            ASSERT_EQ(shownMessages().size(), 1u) << c.what;
            EXPECT_EQ(shownMessages()[0].text, "The .def file " + path + " is corrupt.\n");
            EXPECT_EQ(shownMessages()[0].tag, "GenGui is corrupt");
            EXPECT_EQ(shownMessages()[0].kind, MESSAGE_INFO);
        }
    }
}

TEST_F(GenGuiTest, SizeLimitAndUnreadableFiles)
{
    std::string path = pixmap() + "/big.def";
    std::string body = "{ \"a\" }";
    // Padding with newlines brings the file to exactly 100000 bytes, which is still read.
    std::string exact = body + std::string(100000 - body.size(), '\n');
    writeFile(path, exact);
    EXPECT_EQ(linesOf(read_def_file(path.c_str())), std::vector<std::string>{"a"});
    EXPECT_TRUE(shownMessages().empty());

    // One byte more is refused as too big rather than parsed.
    writeFile(path, exact + "\n");
    EXPECT_EQ(read_def_file(path.c_str()), nullptr);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, "The .def file " + path + " is too big.\n");
    EXPECT_EQ(shownMessages()[0].tag, "GenGui too big");

    clearShownMessages();
    std::string missing = pixmap() + "/missing.def";
    EXPECT_EQ(read_def_file(missing.c_str()), nullptr);
    ASSERT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(shownMessages()[0].text, "Unable to read .def File: " + missing + "\n");
    EXPECT_EQ(shownMessages()[0].tag, "Can't open file");

    clearShownMessages();
    // A directory is refused with a single message, and a null path gives null.
    EXPECT_EQ(read_def_file(pixmap().c_str()), nullptr);  // a directory
    EXPECT_EQ(shownMessages().size(), 1u);
    EXPECT_EQ(read_def_file(nullptr), nullptr);
}

// Description files (status.def, oppanel.def and the others) are opened
// once and read through that descriptor: a FIFO, a link to a device, or a
// file behind another account's folder is refused with its path named.
TEST_F(GenGuiTest, RefusedInPlaceOfAFile)
{
    // Changing a folder's owner to this id needs privilege, and the expected messages name root as
    // the owner of the refused paths.
    const uid_t stranger = 4000002;
    std::string def = pixmap() + "/status.def";
    std::string theirs = pixmap() + "/theirs";
    struct {
        const char* what;
        std::function<void()> make;
        std::string path;
        std::string text;  // the message's beginning
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(def.c_str(), 0644), 0); }, def,
         "ERROR: " + def + " was refused: " + def + ", of root, is not a regular file"},
        {"a link to a device", [&] { ASSERT_EQ(symlink("/dev/zero", def.c_str()), 0); }, def,
         "ERROR: " + def + " was refused: /dev/zero, of root, is not a regular file"},
        {"a file behind another account's folder",
         [&] {
             mkdirs(theirs);
             writeFile(theirs + "/status.def", "{ \"a\" }\n");
             ASSERT_EQ(chown(theirs.c_str(), stranger, stranger), 0);
         },
         theirs + "/status.def",
         "ERROR: " + theirs + "/status.def was refused: " + theirs + ", on its way, belongs to"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearShownMessages();
        c.make();
        EXPECT_EQ(read_def_file(c.path.c_str()), nullptr);
        ASSERT_EQ(shownMessages().size(), 1u);
        EXPECT_EQ(shownMessages()[0].text.substr(0, c.text.size()), c.text);
        EXPECT_EQ(shownMessages()[0].tag, "Can't open file");
        // The FIFO and the link are removed so the next case can create status.def again.
        unlink(def.c_str());
    }
}

TEST_F(GenGuiTest, PrinterTypes)
{
    std::string path = pixmap() + "/printers.def";
    const std::string corrupt = "Printers Types file " + path;  // just a marker below
    struct {
        const char* what;
        std::string text;
        int count;
    } cases[] = {
        {"two types", "{ \"2\" \"7 laser7 ok warn down\" \"15 ink15 a b c\" \"99 x y z w\" }\n", 2},
        {"count 0", "{ \"0\" \"7 laser7 ok warn down\" }\n", 0},
        {"negative count", "{ \"-1\" }\n", 0},
        {"fewer lines than the count", "{ \"3\" \"7 a b c d\" \"8 a b c d\" }\n", 0},
        {"four fields", "{ \"1\" \"7 a b c\" }\n", 0},
        {"token too long", "{ \"1\" \"7 " + std::string(1024, 'x') + " b c d\" }\n", 0},
    };
    // A body starts with the row count, then rows of id, folder and three picture names; a count
    // below 1, fewer rows than the count, a row with four fields or a token of 1024 characters
    // leaves the table empty with one corrupt message.
    for (auto& c : cases) {
        set_model_root(root.c_str());
        writeFile(path, c.text);
        clearShownMessages();
        PrinterTypeTable* table = get_printer_types();
        EXPECT_EQ(table->count, c.count) << c.what;
        if (c.count == 0) {
            ASSERT_EQ(shownMessages().size(), 1u) << c.what;
            EXPECT_EQ(shownMessages()[0].text, "Printer Types file " + path + " is corrupt.\n");
            EXPECT_EQ(shownMessages()[0].tag, "Corrupt Printer Types File");
            EXPECT_EQ(is_known_printer_type(7), 0);
            EXPECT_EQ(get_printer_type_dir(7), nullptr);
        }
    }
    set_model_root(root.c_str());
    writeFile(path, cases[0].text);
    EXPECT_EQ(is_known_printer_type(15), 1);
    EXPECT_EQ(is_known_printer_type(99), 0);  // after line N+1
    // The folder word is joined to the pixmap folder.
    EXPECT_EQ(std::string(get_printer_type_dir(7)), pixmap() + "/laser7");
    EXPECT_STREQ(get_printer_type_picture(7, 0), "ok");
    EXPECT_STREQ(get_printer_type_picture(7, 1), "warn");
    // Picture index 255 gives the third picture.
    EXPECT_STREQ(get_printer_type_picture(7, static_cast<unsigned char>(-1)), "down");
    EXPECT_EQ(get_printer_type_picture(8, 0), nullptr);
    // The table holds copies: reading another file leaves it whole.
    writeFile(pixmap() + "/other.def", "{ \"z\" }\n");
    read_def_file((pixmap() + "/other.def").c_str());
    EXPECT_STREQ(get_printer_type_picture(15, 2), "c");

    // Two rows with one id: the first is used.
    set_model_root(root.c_str());
    writeFile(path, "{ \"2\" \"7 first a b c\" \"7 second a b c\" }\n");
    EXPECT_EQ(std::string(get_printer_type_dir(7)), pixmap() + "/first");

    // The icon folder is icons under pixmap, and port modes 0 to 3 have fixed names.
    EXPECT_EQ(std::string(get_icon_dir()), pixmap() + "/icons");
    EXPECT_STREQ(port_mode_name(0), "blank");
    EXPECT_STREQ(port_mode_name(1), "unidi");
    EXPECT_STREQ(port_mode_name(2), "bidi");
    EXPECT_STREQ(port_mode_name(3), "bidi_esc");
}

TEST_F(GenGuiTest, MissingPrintersFileIsReadAgainAtEveryUse)
{
    // With no printers.def each use tries to read it again, so two calls show two messages, the
    // first tagged 'Can't open file'.
    EXPECT_EQ(get_printer_types()->count, 0);
    EXPECT_EQ(is_known_printer_type(7), 0);
    EXPECT_EQ(shownMessages().size(), 2u);
    EXPECT_EQ(shownMessages()[0].tag, "Can't open file");
}

}  // namespace
