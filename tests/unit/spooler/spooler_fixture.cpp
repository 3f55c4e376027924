// Fixture of the spooler store tests: private root, message capture, trees.
#include "tests/unit/spooler/spooler_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "engine/vstore_files.h"
#include "model/nodes.h"
#include "runtime/nls.h"
#include "runtime/string_vector.h"
#include "tests/lib/every_front_end.h"

// Runs the name through StoreName::tested and throws std::invalid_argument quoting the text when
// the check gives no value, so a test with a bad literal stops at once instead of dereferencing an
// empty optional.
StoreName storeName(const char* name)
{
    std::optional<StoreName> checked = StoreName::tested(name);
    if (!checked)
        throw std::invalid_argument(std::string("not a store name: ") + name);
    return *checked;
}

// Goes through storeName, so a name that fails the check throws here as well.
QueueFolder queueFolder(const char* queue)
{
    return QueueFolder(storeName(queue));
}

namespace {
// Filled by test_show_message. Cleared by SetUp and by tests through shownMessages(), so each test
// sees only the messages shown since then.
std::vector<Shown> shown;
// One entry per OUTPUT node shown, added by record_output.
std::vector<std::string> outputs;
// Kept by SetUp because the message sink is a free function with no fixture, yet it must find
// <root>/calls.
std::string currentRoot;
}  // namespace

// A null text or tag becomes an empty string, and the fourth argument is ignored. Each message
// keeps a copy of <root>/calls as it was when shown, so a test can tell which spooler calls came
// before the message.
void test_show_message(const char* text, int kind, const char* tag, const char*)
{
    shown.push_back({text ? text : "", kind, tag ? tag : "", readFile(currentRoot + "/calls")});
}
// Registered as the program's ShowMessage before any test runs.
const bool testMessageSinkSet = (SetMessageSink(test_show_message), true);

// The command output pages shown, as one text each.
void record_output(NodePtr* node)
{
    // A null node or a node of another kind is ignored, so only OUTPUT pages are collected.
    if (node == nullptr || node->kind != OUTPUT)
        return;
    std::string all;
    // An OUTPUT node's data is read as a StringVector; a null vector still adds an empty entry.
    auto* lines = static_cast<StringVector*>(node->data);
    // The lines are joined with no separator added: lines "a\n" and "b\n" give "a\nb\n".
    for (unsigned i = 0; lines != nullptr && i < lines->count; i++)
        all += lines->items[i];
    outputs.push_back(all);
}
// Only show_node is set; every other operation stays zero from the value-initialisation.
const FrontEndOps outputRecorder = [] {
    FrontEndOps ops = {};
    ops.show_node = record_output;
    return ops;
}();
// The comma expression installs the recorder during static initialisation, before any test runs.
const bool outputRecorderSet = (SetEveryFrontEnd(&outputRecorder), true);

std::vector<Shown>& shownMessages()
{
    return shown;
}

std::vector<std::string>& shownOutputs()
{
    return outputs;
}

// Substring search over every message since the last clear; it returns true at the first one that
// holds part.
bool messageShown(const std::string& part)
{
    for (const Shown& s : shown)
        if (s.text.find(part) != std::string::npos)
            return true;
    return false;
}

// The menu is sized to the number of pairs. Each pair becomes one STRING item whose tag is
// pair.first.
NodePtr* makeTree(const std::vector<std::pair<std::string, std::string>>& values)
{
    MenuNode* menu = create_menu_node("form", nullptr, nullptr, nullptr, nullptr,
                                      (int)values.size(), nullptr);
    for (size_t i = 0; i < values.size(); i++) {
        StringNode* field = create_string_node("title", "desc", values[i].first.c_str(), nullptr,
                                               nullptr, nullptr, 31, nullptr, nullptr, 200,
                                               nullptr, nullptr);
        // The value goes into both current and previous, so both hold the same text.
        std::strcpy(field->current, values[i].second.c_str());
        std::strcpy(field->previous, values[i].second.c_str());
        set_menu_item(menu, (int)i, values[i].first.c_str(), STRING, field);
    }
    // The caller owns the returned tree and releases it with freeTree.
    return create_node_ptr(MENU, menu, "Current");
}

void freeTree(NodePtr* tree)
{
    free_node_ptr(tree, 0);
}

// A missing file gives an empty string, since nothing is read from a stream that failed to open.
// Tests rely on this after unlinking <root>/calls.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing or unreadable directory gives an empty list. The names are sorted so the result can be
// compared with a fixed vector.
std::vector<std::string> listDir(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Truncates any old content. chmod comes after the write because the open honours the umask and
// does not change an existing file's permissions; chmod sets the exact mode in both cases.
void writeFile(const std::string& path, const std::string& text, int mode)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    chmod(path.c_str(), (mode_t)mode);
}

// mkdtemp gives each test its own directory, which stands for / in the code under test.
void StoreTest::SetUp()
{
    char tmpl[] = "/tmp/spooler-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    // Skeleton folders of the private root. mkdir errors are ignored.
    for (const char* d : {"/etc", "/dev", "/var", "/var/spool", "/var/lib", "/usr", "/usr/sbin",
                          "/usr/bin", "/usr/corvane", "/usr/corvane/etc"})
        mkdir((root + d).c_str(), 0755);
    // Tests pass host paths such as "/etc/printcap" and then read them under root with at().
    setSpoolerRootForTest(root.c_str());
    currentRoot = root;
    // The static flag makes NLSFillTable run only on the first SetUp in the process.
    static bool table = false;
    if (!table) {
        NLSFillTable();
        table = true;
    }
    shown.clear();
    outputs.clear();
}

void StoreTest::TearDown()
{
    // The root is reset before the directory is deleted. The shell's exit status is discarded.
    setSpoolerRootForTest(nullptr);
    std::string cmd = "rm -rf '" + root + "'";
    (void)!std::system(cmd.c_str());
}

// The "status <known>" pattern is listed before "status *". The shell's case takes the first
// match, so the known queue gets the enabled line and any other name gets the "does not exist"
// line. lpq has no answers, so it prints nothing and exits 0.
void StoreTest::spooler(const std::string& known)
{
    fakeProgram("/usr/sbin/lpd", {{"-V", "LPRng-3.8.B, test\n", 0}});
    fakeProgram("/usr/sbin/lpc",
                {{"status " + known,
                  " Printer  Printing Spooling Jobs\n" + known + "@localhost enabled enabled 0 none\n", 0},
                 {"status *", " Printer  Printing\nx@localhost: spool queue for x does not exist\n", 0}});
    fakeProgram("/usr/bin/lpq", {});
    writeFile(at("/calls"), "");
}

// const, yet it makes the folders. chmod follows each mkdir so the modes hold regardless of the
// umask or a folder that already exists. The record file itself is not created.
std::string StoreTest::recordPath(const std::string& queue) const
{
    mkdir(at("/var/lib/corvane").c_str(), 0755);
    chmod(at("/var/lib/corvane").c_str(), 0755);
    mkdir(at("/var/lib/corvane/unfinished").c_str(), 0700);
    chmod(at("/var/lib/corvane/unfinished").c_str(), 0700);
    return at("/var/lib/corvane/unfinished/" + queue);
}

void StoreTest::fakeProgram(const std::string& path,
                            const std::vector<std::tuple<std::string, std::string, int>>& answers)
{
    // Each call appends "<program name> <arguments>" to <root>/calls, for example "lpc down q1".
    std::string script = "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + root + "/calls'\n";
    script += "case \"$*\" in\n";
    for (const auto& [pattern, output, status] : answers) {
        std::string glob;
        for (char c : pattern)
            glob += c == ' ' ? std::string("\\ ") : std::string(1, c);
        // printf '%s' prints the output as given, with no escape processing and no newline added,
        // then exits with the table's status.
        script += glob + ") printf '%s' '" + output + "'; exit " + std::to_string(status) +
                  ";;\n";
    }
    // Arguments that match no pattern get no output and exit status 0.
    script += "esac\nexit 0\n";
    writeFile(root + path, script, 0755);
}


FileSizeLimit::FileSizeLimit(long limit)
{
    struct rlimit r;
    // Both the soft and the hard limit are saved, so the destructor can put them back.
    getrlimit(RLIMIT_FSIZE, &r);
    old_cur_ = (long)r.rlim_cur;
    old_max_ = (long)r.rlim_max;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays as it was.
    r.rlim_cur = (rlim_t)limit;
    setrlimit(RLIMIT_FSIZE, &r);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit r;
    r.rlim_cur = (rlim_t)old_cur_;
    r.rlim_max = (rlim_t)old_max_;
    // The saved limits return before SIGXFSZ goes back to its default action.
    setrlimit(RLIMIT_FSIZE, &r);
    std::signal(SIGXFSZ, SIG_DFL);
}
