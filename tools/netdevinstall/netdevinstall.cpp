// netdevinstall: sets up a network printer device that a netpty daemon
// offers in /dev from every boot on: asks for what the command line does not
// give, makes sure the device name is free, hooks /etc/rc.corvane into
// /etc/rc.local and adds the device's netpty line to /etc/rc.corvane.
// Exit status 0 after the installation, -1 after anything else.
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/nls.h"
#include "runtime/system_files.h"
#include "tools/netdevinstall/boot_scripts.h"
#include "tools/netdevinstall/device_entry.h"
#include "tools/netdevinstall/terminal.h"

namespace {

constexpr size_t MAX_ANSWER = 255;  // longest name, typed or given
const char ABORT_TEXT[] = "\n\nAborting device install.\n";

struct Answers {
    std::string printer, host, device;
    int port = 0;
    bool replace = false;
};

[[noreturn]] void finish(int status)
{
    raw(0);
    std::fflush(stdout);
    std::exit(status);
}

[[noreturn]] void abortInstall()
{
    wprintf("%s", ABORT_TEXT);
    finish(-1);
}

// The system error of a file operation, on standard error.
void reportError(const char* path)
{
    int e = errno;
    std::fflush(stdout);
    errno = e;
    std::perror(path);
}

// A system error of a file operation, then the abort text.
[[noreturn]] void failOn(const char* path)
{
    reportError(path);
    abortInstall();
}

// What the rule for system files refused on standard error, then the
// abort text.
[[noreturn]] void failOnRefusal()
{
    std::fflush(stdout);
    ShowPathRefused(MESSAGE_ERROR, "NDI");
    abortInstall();
}

// Reads a boot script; stops the install where it cannot be read. 1 read,
// 0 missing.
int readBootScript(const char* path, std::string& text)
{
    int got = readScript(path, text);
    if (got == -2)
        failOnRefusal();
    if (got < 0)
        failOn(path);
    return got;
}

// Stops the install after a rewrite of a boot script that failed.
void checkRewrite(ReplaceResult r, const char* path)
{
    if (r == REPLACE_REFUSED)
        failOnRefusal();
    if (r == REPLACE_CHANGED) {
        std::fflush(stdout);
        NLSShow(msg::GENFileChangedMeanwhile, MESSAGE_ERROR, "NDI", nullptr, path);
        abortInstall();
    }
    if (r != REPLACE_DONE && r != REPLACE_DECLINED)
        failOn(path);
}

// Interrupt, hang-up and termination: the user's terminal settings back,
// the abort text, the end (only async-signal-safe calls).
extern "C" void onSignal(int)
{
    restoreTerminalFromSignal();
    ssize_t n = write(1, ABORT_TEXT, sizeof ABORT_TEXT - 1);
    (void)n;
    _exit(255);
}

void catchSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigfillset(&sa.sa_mask);
    for (int s : {SIGINT, SIGHUP, SIGTERM})
        sigaction(s, &sa, nullptr);
}

// Holds the signals off while a boot script is rewritten.
struct SignalsHeld {
    sigset_t old;
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGINT, SIGHUP, SIGTERM})
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

void usage()
{
    wprintf("usage:\tnetdevinstall [-h hostname/IP] [-d device] [-n printername] [-r]\n\n");
    wprintf("\t-h hostname/IP\t\tHostname or IP address of the printer.\n");
    wprintf("\t-d device\t\tDevice to create in /dev directory.\n");
    wprintf("\t-n printername\t\tName of the printer.\n");
    wprintf("\t-r \t\t\tReplace /dev/device if it already exists.\n\n");
}

// The name as the terminal may show it: other than printable characters
// become "?".
std::string shown(const std::string& name)
{
    std::string s = name;
    for (char& c : s)
        if (!std::isprint((unsigned char)c))
            c = '?';
    return s;
}

// A device, printer or host name goes into /dev, the boot script and the
// netpty command line unquoted: letters, digits, ".", "_" and "-" only, not
// "." or "..", at most 255 characters; a host may not start with "-" (it
// would read as an option of netpty). Refusals are reported.
bool nameIsValid(const std::string& name, const char* what)
{
    bool ok = !name.empty() && name.size() <= MAX_ANSWER && name != "." && name != ".." &&
              !(std::strcmp(what, "host") == 0 && name[0] == '-');
    for (char c : name)
        ok = ok && (std::isalnum((unsigned char)c) || c == '.' || c == '_' || c == '-');
    if (!ok)
        wprintf("\nERROR\n   \"%s\" is not a valid %s name: use up to 255 letters, digits,\n"
                "   \".\", \"_\" and \"-\" (not \".\" or \"..\").\n\n",
                shown(name.substr(0, MAX_ANSWER)).c_str(), what);
    return ok;
}

// Asks until the answer is a valid name.
std::string askName(const char* prompt, const char* what)
{
    for (;;) {
        std::string answer;
        wprintf("%s", prompt);
        if (read_word(answer, MAX_ANSWER) != 0)
            abortInstall();
        if (!answer.empty() && nameIsValid(answer, what))
            return answer;
    }
}

// "y", "ye" or "yes" in any case; anything else is no.
bool askYes(const char* question, const char* argument = nullptr)
{
    std::string answer;
    if (argument != nullptr)
        wprintf(question, argument);
    else
        wprintf("%s", question);
    if (read_word(answer, 3) != 0)
        abortInstall();
    return !answer.empty() && strncasecmp(answer.c_str(), "yes", answer.size()) == 0;
}

void parseOptions(int argc, char** argv, Answers& a)
{
    int c;
    while ((c = getopt(argc, argv, "rn:h:d:")) != -1) {
        switch (c) {
        case 'r': a.replace = true; break;
        case 'n': a.printer = optarg; break;
        case 'h': a.host = optarg; break;
        case 'd': a.device = optarg; break;
        default:
            wprintf("Unknown switch.\n");
            usage();
            finish(-1);
        }
    }
    if (optind < argc) {
        usage();
        finish(-1);
    }
    if ((!a.printer.empty() && !nameIsValid(a.printer, "printer")) ||
        (!a.host.empty() && !nameIsValid(a.host, "host")) ||
        (!a.device.empty() && !nameIsValid(a.device, "device")))
        finish(-1);
}

void askMissing(Answers& a)
{
    if (a.host.empty() || a.device.empty() || a.printer.empty())
        clearTerminalScreen();
    wprintf("Vantrel Corvane Network Printer Device Utility\n");
    wprintf("-------------------------------------------------\n\n");
    wprintf("Use this utility if your application is not capable of\n");
    wprintf("printing through the standard print sub_system, but is\n");
    wprintf("able to print to a device such as a 'tty'\n\n");
    if (a.printer.empty())
        a.printer = askName("What do you want to name this printer ? ", "printer");
    if (a.host.empty())
        a.host = askName("What is the printer's hostname or IP address ? ", "host");
    do {
        wprintf("What port on the adapter is the printer attached?\n"
                "(INAs use 1, ENAs use 1 or 2 for Parallel 1 and 2. Use 9 for the Serial) ? ");
        if (read_number(1, "", a.port) != 0)
            abortInstall();
        wprintf("port = %d\n", a.port);
    } while (a.port != 1 && a.port != 2 && a.port != 9);
    if (a.device.empty())
        a.device = askName("Specify the device name you want to use/create in the /dev "
                           "directory.\nExample: ttyc will create /dev/ttyc\n:",
                           "device");
}

// Stops when rc.corvane already starts a daemon for the device: its node in
// /dev is live and must stay.
void refuseDeviceSetUp(const std::string& device)
{
    std::string script;
    int got = readBootScript(RC_CORVANE, script);
    if (got == 1 && containsWord(script, device)) {
        wprintf("This device is currently setup to be a network printer device.\n"
                "Please check /etc/rc.corvane.\n");
        finish(-1);
    }
}

// Takes the entry seen at the device's path away, only when it is still
// that entry: one that took its place meanwhile (the node of a daemon that
// started, a device node, another file) is kept and the install stops.
void removeSeenEntry(const std::string& path, const struct stat& seen)
{
    std::string keptAs;
    Removal result;
    {
        SignalsHeld held;
        result = removeSameEntry(path, seen, &keptAs);
    }
    if (result == Removal::Removed || result == Removal::Gone)
        return;
    if (result == Removal::Failed)
        reportError(path.c_str());
    else
        wprintf("\nERROR\n   %s changed before it could be removed: it is no longer the\n"
                "   entry asked about. It is kept.\n",
                path.c_str());
    // Its name was taken again while it was looked at: say where it is.
    if (!keptAs.empty())
        wprintf("   The entry found there is now %s.\n", keptAs.c_str());
    if (result == Removal::Failed) {
        wprintf("Could not remove %s.\n\nAborting device install.\n", path.c_str());
        finish(-1);
    }
    abortInstall();
}

// Makes sure nothing is left at the device's path: the daemon makes it at boot.
// An entry there that no network device left (a device node, a file with
// data, a link elsewhere) is never removed.
void clearDevicePath(const Answers& a)
{
    std::string path = "/dev/" + a.device;
    struct stat seen;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Our own claim on the name, taken away again below.
        int got = fstat(fd, &seen);
        close(fd);
        if (got != 0)
            failOn(path.c_str());
    } else if (errno != EEXIST) {
        failOn(path.c_str());
    } else if (lstat(path.c_str(), &seen) != 0 || !isNetworkDeviceEntry(path)) {
        wprintf("\nERROR\n   %s is not a network printer device: only the link or the empty\n"
                "   file that netpty makes for one is replaced. It is kept.\n",
                path.c_str());
        abortInstall();
    } else if (!a.replace &&
               !askYes("%s already exists.  Do you want to remove the old one? [No] ",
                       a.device.c_str())) {
        abortInstall();
    } else {
        wprintf("\n\n");
        wprintf("removing %s\n", path.c_str());
    }
    // Looked at again now: the question may have waited a long time.
    removeSeenEntry(path, seen);
}

// Adds the hook to rc.local unless it runs rc.corvane already; warns when
// the hook would never run.
void hookIntoRcLocal()
{
    std::string rcLocal;
    int got = readBootScript(RC_LOCAL, rcLocal);
    if (hasBootHook(rcLocal))
        return;
    if (got == 1 && endsBeforeHook(rcLocal))
        wprintf("\nWARNING\n   /etc/rc.local has an \"exit\" line: the lines added at its end\n"
                "   will not run. Move them above the \"exit\".\n");
    if (got == 0)
        wprintf("\nWARNING\n   /etc/rc.local does not exist: it will be made, but the system\n"
                "   runs it at boot only as an executable shell script.\n");
    else if (access(RC_LOCAL, X_OK) != 0)
        wprintf("\nWARNING\n   /etc/rc.local is not an executable file: the system will not\n"
                "   run it at boot. Make it an executable shell script.\n");
    if (!askYes("\n/etc/rc.local must be modified to support the network devices.\n"
                "Do you want to make this modification ? [No] "))
        abortInstall();
    ReplaceResult r;
    {
        SignalsHeld held;
        r = appendBootHook();
    }
    checkRewrite(r, RC_LOCAL);
}

void addToRcCorvane(const Answers& a)
{
    ReplaceResult result;
    {
        SignalsHeld held;
        result = addDeviceLine(a.device, netptyLine(a.device, a.printer, a.port, a.host));
    }
    checkRewrite(result, RC_CORVANE);
    if (result == REPLACE_DECLINED) {
        wprintf("This device is currently setup to be a network printer device.\n"
                "Please check /etc/rc.corvane.\n");
        finish(-1);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (getuid() != 0 || geteuid() != 0) {
        std::printf("\nERROR\n\n   You need to be root to add a network printer device.\n\n");
        return -1;
    }
    // Its refusals are the suite's messages, in their built-in texts.
    NLSFillTable();
    catchSignals();
    init_terminal();
    Answers a;
    parseOptions(argc, argv, a);
    askMissing(a);
    refuseDeviceSetUp(a.device);
    clearDevicePath(a);
    hookIntoRcLocal();
    addToRcCorvane(a);
    wprintf("done ...\n");
    finish(0);
}
