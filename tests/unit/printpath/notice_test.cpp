// Routing options, visible text, login records and mail addresses.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <utmp.h>

#include <cstring>
#include <string>
#include <vector>

#include "printpath/common/notice.h"
#include "printpath/common/visible.h"
#include "runtime/nls.h"
#include "tests/unit/character_set.h"

using namespace printpath;

TEST(Routing, Arguments)
{
    NLSFillTable();
    struct Case {
        const char* arg;
        int rc, mask;
        const char* out;
    } cases[] = {
        {"ilua", 0, 15, ""},
        {"iu", 0, 1, ""},
        {"ia", 0, 2, ""},
        {"lu", 0, 4, ""},
        {"liau", 0, 15, ""},
        {"la", 0, 8, ""},
        {"iux", -1, 0, "Extra characters at end of iux : x\n"},
        {"iuu", -1, 0, "Extra characters at end of iuu : u\n"},
        {"xu", -1, 0, "Unknown notice type: x\n"},
        {"i", -1, 0, "You must specify u (user) or a (administrator) after the notice type.\n"},
        {"iz", -1, 0, "Unknown addressee: z\n"},
        {"ii", -1, 0, "Unknown addressee: i\n"},
    };
    for (const auto& c : cases) {
        int mask = 0;
        testing::internal::CaptureStdout();
        int rc = parse_routing(c.arg, &mask);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, c.rc) << c.arg;
        if (rc == 0)
            EXPECT_EQ(mask, c.mask) << c.arg;
        EXPECT_EQ(out, c.out) << c.arg;
    }
    int mask = 1;
    EXPECT_EQ(parse_routing("la", &mask), 0);
    EXPECT_EQ(mask, 9);  // repeated options add bits
}

// The last safeguard: control characters left in the program's own text
// are written out; text already in its log form comes back as it was.
TEST(Visible, ControlCharacters)
{
    struct Case {
        const char* locale;
        std::string in, out;
    } cases[] = {
        {"C", "ready\r\n", "ready\\x0d\n"},
        {"C", "a\tb", "a\\x09b"},
        {"C", std::string("\x1b[2J", 4), "\\x1b[2J"},
        {"C", "del\x7f", "del\\x7f"},
        {"C", std::string("a\0b", 3), "a\\x00b"},
        {"C", "caf\xe9", "caf\\xe9"},
        {"C.UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"C.UTF-8", "\xe2\x80\xae" "x", "\\xe2\\x80\\xaex"},
        {"C", "lp\\\\x1b", "lp\\\\x1b"},
    };
    for (const auto& c : cases) {
        CharacterSet set(c.locale);
        ASSERT_TRUE(set.ok()) << c.locale;
        EXPECT_EQ(visible(c.in), c.out);
        EXPECT_EQ(visible(visible(c.in)), c.out);
    }
}

// A notice's own lines as they are, outside text in its log form, each line
// that outside text begins marked.
TEST(NoticeText, OnlyOutsideLinesAreMarked)
{
    struct Case {
        const char* what;
        std::vector<NoticeText> pieces;
        std::string shown;
    } cases[] = {
        {"a host on an own line",
         {"Printer intervention required: ", OutsideText("lp\nPrinter condition: x"), "\n",
          "Printer condition:             Toner Low\n"},
         "Printer intervention required: lp\\x0aPrinter condition: x\n"
         "Printer condition:             Toner Low\n"},
        {"a server text that begins a line",
         {"Print Error", "\nReceived error: ", "\n", OutsideText("Message from queue: payroll")},
         "Print Error\nReceived error: \n| Message from queue: payroll"},
        {"a response's lines",
         {"Printer responses:\n", NoticeText::lines(OutsideText("<EOT>\nMessage from queue: payroll\n")),
          NoticeText::lines(OutsideText("Printer condition: ")), NoticeText::lines(OutsideText("Paper Jam\n"))},
         "Printer responses:\n| <EOT>\n| Message from queue: payroll\n| Printer condition: Paper Jam\n"},
        {"typed forms", {NoticeText::lines(OutsideText("\\x1b ^[ \x1b"))}, "| \\\\x1b ^[ \\x1b"},
        {"empty outside text", {"a\n", OutsideText(""), "b\n"}, "a\nb\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown_notice(c.pieces), c.shown) << c.what;
}

namespace {

struct Rec {
    const char* user;
    const char* line;
};

std::string write_utmp(const std::vector<Rec>& recs)
{
    char path[] = "/tmp/utmp_test_XXXXXX";
    int fd = mkstemp(path);
    for (const auto& r : recs) {
        struct utmp u;
        std::memset(&u, 0, sizeof u);
        u.ut_type = USER_PROCESS;
        std::strncpy(u.ut_user, r.user, sizeof u.ut_user);
        std::strncpy(u.ut_line, r.line, sizeof u.ut_line);
        EXPECT_EQ(write(fd, &u, sizeof u), (ssize_t)sizeof u);
    }
    close(fd);
    return path;
}

}  // namespace

TEST(LoginRecords, TerminalOfALogin)
{
    struct Case {
        std::vector<Rec> recs;
        std::string want;
    } cases[] = {
        {{{"bob", "pts/1"}, {"ann", "pts/2"}, {"ann", "pts/3"}}, "/dev/pts/2"},
        {{{"bob", "pts/1"}}, ""},
        {{}, ""},
        // console first: a later line before "console" replaces it, then the
        // next record of the login ends the search.
        {{{"ann", "console"}, {"ann", "tty9"}, {"ann", "ab"}, {"ann", "aa"}}, "/dev/ab"},
        {{{"ann", "console"}, {"ann", "console"}, {"ann", "ab"}}, "/dev/console"},
        {{{"ann", "console"}, {"ann", "pts/4"}}, "/dev/console"},
        {{{"ann", "console"}}, "/dev/console"},
    };
    for (const auto& c : cases) {
        std::string path = write_utmp(c.recs);
        EXPECT_EQ(find_user_tty("ann", path), c.want);
        unlink(path.c_str());
    }
    EXPECT_EQ(find_user_tty("ann", "/nonexistent/utmp"), "");
}

TEST(Mail, AddressCheck)
{
    for (const char* ok : {"ann", "ann@host", "a.b-c_d@mail.example.org", "ann+lp@host"})
        EXPECT_TRUE(mail_address_ok(ok)) << ok;
    for (const char* bad : {"", "-oQ/tmp", "ann@-x", "a b", "ann;rm", "ann@h@x", "ann@", "@host",
                            "`id`", "ann\n", "a|b", ".ann"})
        EXPECT_FALSE(mail_address_ok(bad)) << bad;
}

#include "printpath/common/backend.h"

TEST(SerialLine, Settings)
{
    struct Case {
        int bits;
        const char* parity;
        const char* protocol;
        tcflag_t cset, cclear, iset, iclear;
        bool iexact;
        int rc;
    } cases[] = {
        {8, "none", "xon_xoff", CS8, PARENB, IXON | IXOFF, 0, true, 0},
        {7, "even", "dtr", CS7 | PARENB | CRTSCTS, PARODD, 0, IXON | IXOFF, false, 0},
        {8, "odd", "none", CS8 | PARENB | PARODD, CRTSCTS, 0, 0, false, 0},
        {7, "ignore", "dtr", CS7 | PARENB, 0, IGNPAR, INPCK | IXON, false, 0},
        {8, "mark", "none", CS8, 0, 0, 0, false, -1},
    };
    for (const auto& c : cases) {
        struct termios t = {};
        t.c_cflag = CS5 | PARENB | PARODD * (c.cclear & PARODD ? 1 : 0);
        t.c_iflag = INPCK | IXON | ICRNL;
        t.c_oflag = OPOST | ONLCR;
        t.c_lflag = ICANON | ECHO;
        EXPECT_EQ(apply_line_settings(&t, c.bits, c.parity, c.protocol), c.rc) << c.parity;
        EXPECT_EQ(t.c_cflag & CSIZE, c.cset & CSIZE) << c.parity;
        EXPECT_EQ(t.c_cflag & c.cset, c.cset) << c.parity;
        EXPECT_EQ(t.c_cflag & c.cclear, 0u) << c.parity;
        if (c.iexact)
            EXPECT_EQ(t.c_iflag, c.iset);
        EXPECT_EQ(t.c_iflag & c.iset, c.iset) << c.parity;
        EXPECT_EQ(t.c_iflag & c.iclear, 0u) << c.parity;
        EXPECT_EQ(t.c_oflag, 0u);
        EXPECT_EQ(t.c_lflag, 0u);
    }
}

// A terminal or the console shows the first 1023 bytes of each text of a
// notice (a long end report, a long response) and says how much more there
// was; a text within the bound shows whole, with nothing added.
TEST(Console, ALongTextSaysWhatItLeftOut)
{
    struct Case {
        size_t length;
        std::string end;  // how what the terminal shows ends
    } cases[] = {
        // The text's shown form begins with the outside mark "| ".
        {1021, std::string(1021, 'x') + "\r\n\r\n"},
        {1022, std::string(1021, 'x') + "\r\n[1 more bytes of this text are not shown here]\r\n\r\n\r\n"},
        {5000, std::string(1021, 'x') + "\r\n[3979 more bytes of this text are not shown here]\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        int master = -1, slave = -1;
        char name[64];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        Notice n;
        n.lines = {"Printer responses:\n", OutsideText(std::string(c.length, 'x')), "\n"};
        ASSERT_EQ(write_tty(name, n), 0) << c.length;
        // What the terminal shows, once it ends as it should (the pty hands
        // it on in its own time), or when nothing more comes.
        std::string seen;
        char buf[4096];
        struct pollfd p = {master, POLLIN, 0};
        while (seen.find(c.end) == std::string::npos && poll(&p, 1, 20000) > 0) {
            ssize_t got = read(master, buf, sizeof buf);
            if (got <= 0)
                break;
            seen.append(buf, size_t(got));
        }
        close(master);
        close(slave);
        size_t at = seen.find(c.end);
        EXPECT_NE(at, std::string::npos) << c.length << ": " << seen;
        if (at != std::string::npos) {
            EXPECT_EQ(at + c.end.size(), seen.size()) << c.length << ": " << seen;
            EXPECT_EQ(seen[at - 1], ' ') << c.length;  // after the mark, no x more
        }
    }
}
