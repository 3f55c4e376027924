// What halvern_filter hands root's script of the caller's environment: the
// spooler's filter variables with their values, root's home and shell in
// place of the caller's, and nothing that steers a loader, a shell or a
// locale or zone lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printpath/halvern_filter/filter_environment.h"

using namespace printpath;

namespace {

// Taken by value, so pushing the null that ends the array leaves the caller's vector alone;
// "/root" is the home HOME and LOGDIR get.
std::vector<std::string> environment_of(std::vector<const char*> given)
{
    given.push_back(nullptr);
    return FilterEnvironment(given.data(), "/root");
}

struct EnvCase {
    const char* name;
    std::vector<const char*> given;
    std::vector<std::string> expected;  // after the fixed PATH, HOME, LOGDIR and SHELL
};

// The first case shows the output follows a fixed order of known names, not the given one:
// CONTROL_DIR, given last, comes back right after SPOOL_DIR, and values keep their newlines and
// tabs. As the cases show, a duplicate keeps its first value, names match whole, and a locale is
// dropped for a "/", ".." or newline, a zone for a leading "/" (after an optional ":") or "..".
const EnvCase kCases[] = {
    {"LPRng's variables keep their values, lines and all",
     {"PRINTCAP_ENTRY=lp3\n :sd=/var/spool/lpd/lp3\n :sh\n", "SPOOL_DIR=/var/spool/lpd/lp3",
      "HF=A=ann@host+79\nP=ann\n", "DATAFILES=dfA079host ", "CONTROL=Hhost\nPann\n",
      "PRINTER=lp3", "USER=ann", "LOGNAME=ann", "CONTROL_DIR=/var/spool/lpd/lp3"},
     {"PRINTCAP_ENTRY=lp3\n :sd=/var/spool/lpd/lp3\n :sh\n", "SPOOL_DIR=/var/spool/lpd/lp3",
      "CONTROL_DIR=/var/spool/lpd/lp3", "HF=A=ann@host+79\nP=ann\n", "DATAFILES=dfA079host ",
      "CONTROL=Hhost\nPann\n", "PRINTER=lp3", "USER=ann", "LOGNAME=ann"}},
    {"the names of a System V style spooler",
     {"printer=office", "user=ann", "title=a\ttitle", "request_id=office-7"},
     {"printer=office", "user=ann", "title=a\ttitle", "request_id=office-7"}},
    {"home and shell are root's, given or not",
     {"HOME=/var/spool/lpd", "LOGDIR=/home/ann", "SHELL=/home/ann/sh"},
     {}},
    {"home and shell are root's with none given", {}, {}},
    {"what steers root is dropped, a given search path too",
     {"PATH=/tmp/evil:/usr/bin", "LD_PRELOAD=/tmp/x.so", "LD_LIBRARY_PATH=/tmp", "IFS=/",
      "NLSPATH=/tmp/%N", "LOCPATH=/tmp", "GCONV_PATH=/tmp", "MALLOC_CHECK_=3", "BASH_ENV=/tmp/e",
      "ENV=/tmp/e", "TMPDIR=/tmp/t", "PRINTER_EXTRA=x", "FOO=bar"},
     {}},
    {"locales by name are kept, a locale that names a file is not",
     {"LANG=de_DE.UTF-8", "LC_ALL=C", "LC_PAPER=en_US", "LC_CTYPE=/tmp/loc", "LC_TIME=../../tmp",
      "LC_MESSAGES=C\nX", "LC_NAME=sub/locale"},
     {"LANG=de_DE.UTF-8", "LC_ALL=C", "LC_PAPER=en_US"}},
    {"a zone of the system's or a rule is kept", {"TZ=:Europe/Berlin"}, {"TZ=:Europe/Berlin"}},
    {"a zone rule", {"TZ=EST5EDT,M3.2.0,M11.1.0"}, {"TZ=EST5EDT,M3.2.0,M11.1.0"}},
    {"a zone file by its path is not", {"TZ=/tmp/zone"}, {}},
    {"a zone file by its path after a colon is not", {"TZ=:/tmp/zone"}, {}},
    {"a zone that climbs out is not", {"TZ=../../tmp/zone"}, {}},
    {"a name given twice counts once, by its first value", {"USER=ann", "USER=root"}, {"USER=ann"}},
    {"a name is matched whole", {"USERS=x", "HFX=y", "LANGUAGE=de"}, {}},
};

}  // namespace

TEST(FilterEnvironment, PassesTheSpoolersVariablesAndNothingThatSteersRoot)
{
    for (const EnvCase& c : kCases) {
        // These four come first whatever is given: a given PATH, HOME, LOGDIR or SHELL is
        // replaced, never passed on.
        std::vector<std::string> expected = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "HOME=/root",
                                             "LOGDIR=/root", "SHELL=/bin/sh"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Vector equality checks order as well, so the fixed order of names is tested too.
        EXPECT_EQ(environment_of(c.given), expected) << c.name;
    }
}
