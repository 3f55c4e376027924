// Flag primitives, host specifications and the option interpreter over the
// commands' option tables.
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/option_tables.h"
#include "program/option_interpreter.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/param_list.h"
#include "runtime/program_mode.h"
#include "runtime/outside_text.h"
#include "spine_support.h"
#include "tests/unit/character_set.h"
#include "tests/unit/latin1_locale.h"

namespace {

using V = std::vector<std::string>;

// The search starts at index one, so the "-d" at index zero is never seen, and a flag matches any
// argument it is a prefix of: "-d" is found in "-display" at index 2 before the "-d" at index 4 is
// reached.
TEST(Flags, FindFlagMatchesPrefixesFromArgumentOne)
{
    Args a({"-d", "x", "-display", ":0", "-d"});
    EXPECT_EQ(FindFlag(&a.argc, a.argv.data(), "-d"), 2);
    EXPECT_EQ(FindFlag(&a.argc, a.argv.data(), "-display"), 2);
    EXPECT_EQ(FindFlag(&a.argc, a.argv.data(), "-q"), -1);
}

TEST(Flags, TakeFlagValueCases)
{
    // Traced rows: a value may be the next argument or glued to the flag ("-Shost"); a next
    // argument starting with "-" is not taken, yet the flag itself is still removed; a flag
    // matching as a prefix yields the rest of its argument ("-debug:5" gives ":5", "-d" on "-dev"
    // gives "ev").
    struct Case {
        V args;
        const char* flag;
        const char* value;  // null: none
        V left;
    } cases[] = {
        {{"p", "-S", "host", "x"}, "-S", "host", {"p", "x"}},
        {{"p", "-Shost", "x"}, "-S", "host", {"p", "x"}},
        {{"p", "-S", "-x"}, "-S", nullptr, {"p", "-x"}},
        {{"p", "-S"}, "-S", nullptr, {"p"}},
        {{"p", "x"}, "-S", nullptr, {"p", "x"}},
        {{"p", "-debug:5"}, "-debug", ":5", {"p"}},
        {{"p", "-dev"}, "-d", "ev", {"p"}},
    };
    for (auto& c : cases) {
        Args a(c.args);
        char* got = TakeFlagValue(&a.argc, a.argv.data(), c.flag);
        if (c.value == nullptr)
            EXPECT_EQ(got, nullptr) << c.args[1];
        else
            EXPECT_STREQ(got, c.value);
        // The flag and its value are removed and the rest shifted down, and argv stays
        // null-terminated at the new argc.
        EXPECT_EQ(a.rest(), c.left);
        EXPECT_EQ(a.argv[a.argc], nullptr);
        // The value belongs to the caller; freeing a null result does nothing.
        std::free(got);
    }
    // PeekFlagValue returns the same value but leaves the arguments as they were, so argc stays 3.
    Args a({"p", "-S", "host"});
    char* peek = PeekFlagValue(&a.argc, a.argv.data(), "-S");
    EXPECT_STREQ(peek, "host");
    EXPECT_EQ(a.argc, 3);
    std::free(peek);
}

// A count past the end is cut to what is there: removing 10 from index 1 of four arguments leaves
// only "p", and a start of 5 beyond an argc of 1 removes nothing.
TEST(Flags, RemoveArgsKeepsTheEndWithinBounds)
{
    Args a({"p", "a", "b", "c"});
    RemoveArgs(&a.argc, a.argv.data(), 1, 10);
    EXPECT_EQ(a.rest(), V{"p"});
    RemoveArgs(&a.argc, a.argv.data(), 5, 1);
    EXPECT_EQ(a.argc, 1);
}

// ParseHostSpec cuts the text in place to host or host:port (an empty port drops its colon, as in
// "printer1::r:w:n"), returns read and write communities that default to "vamble" when absent or
// empty, and a name that is null when absent or empty.
TEST(HostSpec, Fields)
{
    struct Case {
        const char* spec;
        const char* host;
        const char* read;
        const char* write;
        const char* name;
    } cases[] = {
        {"printer1", "printer1", "vamble", "vamble", nullptr},
        {"printer1:2", "printer1:2", "vamble", "vamble", nullptr},
        {"printer1::r:w:n", "printer1", "r", "w", "n"},
        {"printer1:2::w", "printer1:2", "vamble", "w", nullptr},
        {"printer1:9:r", "printer1:9", "r", "vamble", nullptr},
        {"h:1:r:w:", "h:1", "r", "w", nullptr},
    };
    for (auto& c : cases) {
        std::string text = c.spec;
        char *r, *w, *n;
        ParseHostSpec(&text[0], &r, &w, &n);
        EXPECT_STREQ(text.c_str(), c.host) << c.spec;
        EXPECT_STREQ(r, c.read) << c.spec;
        EXPECT_STREQ(w, c.write) << c.spec;
        if (c.name)
            EXPECT_STREQ(n, c.name) << c.spec;
        else
            EXPECT_EQ(n, nullptr) << c.spec;
        std::free(r);
        std::free(w);
        std::free(n);
    }
    // Over-long fields are cut to 80 characters: a read of 100 "r" comes back as 80, a name of 90
    // "n" as 80.
    std::string longer = "h:1:" + std::string(100, 'r') + ":w:" + std::string(90, 'n');
    char *r, *w, *n;
    ParseHostSpec(&longer[0], &r, &w, &n);
    EXPECT_EQ(std::string(r), std::string(80, 'r'));
    EXPECT_EQ(std::string(n), std::string(80, 'n'));
    std::free(r);
    std::free(w);
    std::free(n);
}

// A community or name written as a field of a printer record reads back
// whole through a host specification, in every locale the field's form
// depends on: its ":" is no separator, a typed "\x3a" or "\\" no escape.
TEST(HostSpec, RecordFieldsReadBack)
{
    const char* latin1 = Latin1Locale::name();
    ASSERT_NE(latin1, nullptr);
    const std::string texts[] = {
        "pub:lic", "a\\b", "\\x3a", "x\\", "::", "p\x1b[2Jx", "tail ", "caf\xc3\xa9", "caf\xe9",
        "a\nb:c", "end>", "\\\\:\\",
    };
    for (const char* locale : {"C", "C.UTF-8", latin1}) {
        CharacterSet set(locale);
        ASSERT_TRUE(set.ok()) << locale;
        for (const std::string& text : texts) {
            // Each field is encoded by HostSpecField, and the three fields get different texts so
            // that one read into the wrong slot would show.
            std::string read = HostSpecField(OutsideText(text));
            std::string write = HostSpecField(OutsideText("w" + text));
            std::string name = HostSpecField(OutsideText(text + "n"));
            // An encoded field may hold no ":", or it would split the specification.
            EXPECT_EQ(read.find(':'), std::string::npos) << locale << " " << read;
            std::string spec = "10.1.0.9:1:" + read + ":" + write + ":" + name;
            char *r, *w, *n;
            ParseHostSpec(&spec[0], &r, &w, &n);
            EXPECT_STREQ(spec.c_str(), "10.1.0.9:1") << locale << " " << text;
            EXPECT_EQ(std::string(r), text) << locale;
            EXPECT_EQ(std::string(w), "w" + text) << locale;
            EXPECT_EQ(std::string(n), text + "n") << locale;
            std::free(r);
            std::free(w);
            std::free(n);
        }
    }
    // Typed by hand: a backslash before anything else stands, and "\x00"
    // stands for no byte (an empty community, as the records write it).
    std::string typed = "h::a\\qb:\\x00:\\x4";
    char *r, *w, *n;
    ParseHostSpec(&typed[0], &r, &w, &n);
    EXPECT_STREQ(r, "a\\qb");
    EXPECT_STREQ(w, "");
    // A "\x" escape with a single digit after it is not decoded and stays as typed.
    EXPECT_STREQ(n, "\\x4");
    std::free(r);
    std::free(w);
    std::free(n);
}

// What one InterpretOptions call produced: its result, all shown message text, each message's tag
// in order, and the arguments left in argv.
struct Outcome {
    int result;
    std::string messages;
    std::vector<std::string> tags;
    V left;
};

// Shown() is cleared first so only this call's messages are collected, and every one of them must
// be an error; the table is filled so message numbers resolve to text.
Outcome interpret(int mode, V args, OptionList table)
{
    NLSFillTable();
    SetProgramModeForTest(mode);
    Shown().clear();
    Args a(args);
    Outcome r;
    r.result = InterpretOptions(&a.argc, a.argv.data(), table);
    r.messages = ShownText();
    for (auto& m : Shown()) {
        r.tags.push_back(m.tag);
        EXPECT_EQ(m.kind, MESSAGE_ERROR);
    }
    r.left = a.rest();
    return r;
}

TEST(Interpreter, MessagesOfTheCommandForms)
{
    const std::string missing = "flag %s not present.\nUnable to complete operation.\n";
    // The result is -1 on a refused command line and 0 on an accepted one; tags holds one tag per
    // shown message, so the unknown-flag cases produce two messages, tagged "UF" then "NF".
    struct Case {
        const char* name;
        int mode;
        OptionList table;
        V args;
        int result;
        std::string messages;
        std::vector<std::string> tags;
    } cases[] = {
        {"required switch", MODE_MKVNTDEV, mkvntdevOptions, {"mkvntdev"}, -1,
         "ERROR: mkvntdev: flag -c not present.\nUnable to complete operation.\n", {"MNA"}},
        {"required flag", MODE_MKVNTDEV, mkvntdevOptions, {"mkvntdev", "-c"}, -1,
         "ERROR: mkvntdev: flag -d not present.\nUnable to complete operation.\n", {"MF"}},
        {"end row", MODE_MKVNTDEV, mkvntdevOptions, {"mkvntdev", "-c", "-d", "dev1"}, -1,
         "ERROR: mkvntdev: not enough flags present.\nUnable to complete operation.\n", {"MF"}},
        {"value required", MODE_MKVNTDEV, mkvntdevOptions,
         {"mkvntdev", "-c", "-d", "dev1", "-par", "-p", "/dev/lp0", "-a"}, -1,
         "ERROR: mkvntdev: flag -a requires an argument.\n", {"MA"}},
        {"pairs without arguments", MODE_MKVNTQUE, mkvntqueOptions,
         {"mkvntque", "-c", "-q", "q", "-d", "d", "-p", "p", "-s", "s", "-o"}, -1,
         "ERROR: mkvntque: flag -o requires at least one argument.\n", {"MA"}},
        {"unknown flags", MODE_LSVNTPRT, lsvntprtOptions, {"lsvntprt", "-l", "-v"}, -1,
         "ERROR: lsvntprt: the following flags are not known:\n\t-l\n", {"UF", "NF"}},
        {"empty sub-list", MODE_LSVNTPRT, lsvntprtOptions, {"lsvntprt", "-p", "-s"}, -1,
         "ERROR: lsvntprt: the following flags are not known:\n\t-s\n", {"UF", "NF"}},
        {"bootp without -t", MODE_MKBOOTP, mkbootpOptions,
         {"mkbootp", "-c", "-a", "1", "-g", "g", "-m", "m", "-h", "h"}, -1,
         "ERROR: mkbootp: flag -t not present.\nUnable to complete operation.\n", {"MF"}},
        {"complete device", MODE_MKVNTDEV, mkvntdevOptions,
         {"mkvntdev", "-c", "-d", "lp1", "-net", "-h", "host1", "-p", "1"}, 0, "", {}},
        {"list options without -p or -a", MODE_LSVNTPRT, lsvntprtOptions, {"lsvntprt", "-R", "-q"},
         0, "", {}},
    };
    for (auto& c : cases) {
        Outcome r = interpret(c.mode, c.args, c.table);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.messages, c.messages) << c.name;
        EXPECT_EQ(r.tags, c.tags) << c.name;
    }
}

// An accepted line stores each value in the parameter list under the tag of its table row and
// leaves only the program name in argv.
TEST(Interpreter, StoresValuesUnderTheRowTags)
{
    Outcome r = interpret(MODE_MKVNTDEV, {"mkvntdev", "-c", "-d", "lp1", "-net", "-h", "host1", "-p", "1"},
                      mkvntdevOptions);
    EXPECT_EQ(r.result, 0);
    EXPECT_STREQ(ParamListGet("device_name"), "lp1");
    EXPECT_STREQ(ParamListGet("transport_type"), "network");
    EXPECT_STREQ(ParamListGet("network_host"), "host1");
    EXPECT_STREQ(ParamListGet("veltor_ports"), "1");
    EXPECT_EQ(r.left, V{"mkvntdev"});

    r = interpret(MODE_MKVNTQUE,
                  {"mkvntque", "-c", "-q", "q1", "-dev", "-p", "p1", "-s", "s1", "-o", "a=1", "b", "c=x=y"},
                  mkvntqueOptions);
    EXPECT_EQ(r.result, 0) << r.messages;
    EXPECT_STREQ(ParamListGet("device_name"), "ev");  // "-d" matched as a prefix
    // Each "-o" argument is split at its first "=": "b" with none stores an empty value and
    // "c=x=y" stores "x=y"; no alias flag was given, so no aliases_list entry exists.
    EXPECT_STREQ(ParamListGet("a"), "1");
    EXPECT_STREQ(ParamListGet("b"), "");
    EXPECT_STREQ(ParamListGet("c"), "x=y");
    EXPECT_EQ(ParamListFind("aliases_list"), nullptr);

    r = interpret(MODE_CHVNTPRT, {"chvntprt", "-a", "-c", "Room1", "-R"}, chvntprtOptions);
    EXPECT_EQ(r.result, 0) << r.messages;
    // The "-a" switch stores the fixed value "adapter" rather than an argument, as "-R" stores
    // "reset".
    EXPECT_STREQ(ParamListGet("adpt_or_pri_tag"), "adapter");
    EXPECT_STREQ(ParamListGet("adpt_contact_name"), "Room1");
    EXPECT_STREQ(ParamListGet("reset_adapter"), "reset");

    r = interpret(MODE_LSVNTPRT, {"lsvntprt", "-s", "-L"}, lsvntprtOptions);
    EXPECT_EQ(r.result, -1);  // "-s" ends the walk; "-L" is left over
    // The value read before the walk stopped is kept even though the result is -1.
    EXPECT_STREQ(ParamListGet("lsvntprt_display_type"), "short_list");

    // The host list ends at the next option: what follows it is read.
    r = interpret(MODE_LSVNTPRT, {"lsvntprt", "-h", "-a", "-q", "-s"}, lsvntprtOptions);
    EXPECT_EQ(r.result, 0) << r.messages;
    EXPECT_STREQ(ParamListGet("lsvntprt_output_type"), "colon");
    EXPECT_STREQ(ParamListGet("lsvntprt_display_type"), "short_list");
    r = interpret(MODE_CHVNTPRT, {"chvntprt", "-h", "-a", "-R"}, chvntprtOptions);
    EXPECT_EQ(r.result, 0) << r.messages;
    EXPECT_STREQ(ParamListGet("reset_adapter"), "reset");
}

// Entries with the same name are stacked newest first: Get returns the newest, and Take removes it
// and hands the caller a string to free, exposing the older one; a missing name gives "" from
// both, and Set on an existing name returns 1 and replaces its value.
TEST(ParamList, NewestFirstTakeAndGet)
{
    // The list is shared with earlier tests, so it is emptied first.
    ParamListFree();
    ParamListAdd("n", "old");
    ParamListAdd("n", "new");
    EXPECT_STREQ(ParamListGet("n"), "new");
    char* taken = ParamListTake("n");
    EXPECT_STREQ(taken, "new");
    std::free(taken);
    EXPECT_STREQ(ParamListGet("n"), "old");
    char* none = ParamListTake("missing");
    EXPECT_STREQ(none, "");
    std::free(none);
    EXPECT_STREQ(ParamListGet("missing"), "");
    EXPECT_EQ(ParamListSet("n", "set"), 1);
    EXPECT_STREQ(ParamListGet("n"), "set");
    ParamListFree();
    EXPECT_EQ(ParamListHead(), nullptr);
}

}  // namespace
