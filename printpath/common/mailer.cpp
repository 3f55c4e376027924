// Mailers started without waiting, fed from a file in memory: a few run at
// once, each for a bounded time, and the mails beyond them wait in a
// bounded queue. SIGCHLD comes through a descriptor that the program's
// waits watch, so that a mailer is collected as soon as it ends.
#include "printpath/common/mailer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <langinfo.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "printpath/common/notice.h"
#include "printpath/common/privilege.h"
#include "printpath/common/settings.h"
#include "runtime/outside_text.h"
#include "runtime/visible.h"

namespace printpath {

namespace {

struct Mail {
    std::string path;
    std::string address;
    std::string text;
};

struct Mailer {
    pid_t pid;
    std::string address;
    time_t started;
    time_t ending = 0;   // when it was asked to end (SIGTERM), 0: not yet
    bool killed = false;  // SIGKILL sent after that
};

std::vector<Mailer>& running()
{
    static std::vector<Mailer> mailers;
    return mailers;
}

std::deque<Mail>& waiting()
{
    static std::deque<Mail> mails;
    return mails;
}

// SIGCHLD is blocked in the program and read from this descriptor, which
// the program's waits watch: a mailer's end interrupts no call.
int child_fd = -1;
sigset_t child_signal;

// The descriptor, once, before the first mailer starts.
int watch_children()
{
    if (child_fd >= 0)
        return 0;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    // An ignored SIGCHLD, as a parent may hand it on, would collect the
    // mailers unseen.
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    if (sigaction(SIGCHLD, &sa, nullptr) != 0 || pthread_sigmask(SIG_BLOCK, &child_signal, nullptr) != 0)
        return -1;
    child_fd = signalfd(-1, &child_signal, SFD_NONBLOCK | SFD_CLOEXEC);
    if (child_fd < 0) {
        pthread_sigmask(SIG_UNBLOCK, &child_signal, nullptr);
        return -1;
    }
    return 0;
}

// The message in an unlinked file in memory, read from its start; -1 when
// it cannot be made.
int message_file(const std::string& text)
{
    int fd = memfd_create("notice-mail", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = write(fd, text.data() + off, text.size() - off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        off += (size_t)n;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Starts the mailer of one mail; -1 when it could not be started.
int launch(const Mail& mail)
{
    if (watch_children() != 0)
        return -1;
    int fd = message_file(mail.text);
    if (fd < 0)
        return -1;
    // -i: a line of a printer's response holding only "." does not end the
    // message early; the message ends with the file.
    const char* argv[] = {"sendmail", "-i", mail.address.c_str(), nullptr};
    // A mailer that outlives the program still ends: its alarm, kept
    // across exec, comes a little after the time the program would give it.
    unsigned alarm_seconds = (unsigned)(mail_bounds().seconds + kMailAlarmMargin);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fd);
        return -1;
    }
    if (pid == 0) {
        // Only calls safe after a fork of a program with threads.
        if (fd == 0)
            fcntl(0, F_SETFD, 0);
        else
            dup2(fd, 0);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        closefrom(3);
        privilege_drop_for_good();
        sigprocmask(SIG_UNBLOCK, &child_signal, nullptr);
        alarm(alarm_seconds);
        execv(mail.path.c_str(), (char* const*)argv);
        _exit(127);
    }
    close(fd);
    running().push_back({pid, mail.address, time(nullptr)});
    return 0;
}

void tell_ended(const Mailer& m)
{
    char line[400];
    std::snprintf(line, sizeof line, "Mailer for %s ended: the mail took longer than %d seconds.\n",
                  OutsideText(m.address).logLine().c_str(), mail_bounds().seconds);
    log_line(line);
}

// Collects the mailers that have ended, once a SIGCHLD came (a mailer that
// ends after its look comes with a SIGCHLD of its own).
void collect()
{
    struct signalfd_siginfo info;
    bool came = false;
    while (read(child_fd, &info, sizeof info) == (ssize_t)sizeof info)
        came = true;
    if (!came)
        return;
    std::vector<Mailer>& mailers = running();
    for (size_t i = 0; i < mailers.size();) {
        int status;
        pid_t r = waitpid(mailers[i].pid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        // Its own alarm ended it: the program had not looked in time.
        if (r > 0 && mailers[i].ending == 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            tell_ended(mailers[i]);
        mailers[i] = mailers.back();
        mailers.pop_back();
    }
}

// The time a mailer has run; a clock set back starts it again.
time_t ran(Mailer& m, time_t now)
{
    if (now < m.started)
        m.started = now;
    return now - m.started;
}

// Ends the mailers past their time: asked first, then killed. Each is
// still a child not collected, so its number is still its own.
void end_overdue()
{
    time_t now = time(nullptr);
    for (Mailer& m : running()) {
        if (m.ending == 0 && ran(m, now) >= mail_bounds().seconds) {
            kill(m.pid, SIGTERM);
            m.ending = now;
            tell_ended(m);
        } else if (m.ending != 0 && !m.killed && (now < m.ending || now - m.ending >= kMailKillGrace)) {
            kill(m.pid, SIGKILL);
            m.killed = true;
        }
    }
}

}  // namespace

MailBounds& mail_bounds()
{
    static MailBounds bounds = {kMailSeconds, kMailersAtOnce, kMailsWaiting};
    return bounds;
}

namespace {

// The longest line of a mail, and of one encoded word.
constexpr size_t kMailLineMax = 998;
constexpr size_t kEncodedWordMax = 75;

bool has_8bit(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}

// The locale's character set by its name for mail.
std::string mail_charset()
{
    const char* set = nl_langinfo(CODESET);
    if (set == nullptr || *set == '\0' || std::string(set) == "ANSI_X3.4-1968")
        return "US-ASCII";
    return set;
}

std::string base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            v |= (unsigned char)bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

}  // namespace

std::string mail_header(const std::string& name, const std::string& value)
{
    if (!has_8bit(value) && name.size() + 2 + value.size() <= kMailLineMax &&
        value.find("=?") == std::string::npos)
        return name + ": " + value + "\n";
    const std::string open = "=?" + mail_charset() + "?B?";
    // The bytes of one word: four base64 characters for every three.
    size_t room = (kEncodedWordMax - open.size() - 2) / 4 * 3;
    std::string out = name + ":";
    for (size_t at = 0; at < value.size();) {
        size_t n = WholeCharacters(value.data() + at, value.size() - at, room);
        if (n == 0)
            n = std::min(room, value.size() - at);
        if (at > 0)
            out += "\n";
        out += " " + open + base64(value.substr(at, n)) + "?=";
        at += n;
    }
    return out + "\n";
}

std::string mail_body_headers(const std::string& body)
{
    if (!has_8bit(body))
        return "";
    return "MIME-Version: 1.0\nContent-Type: text/plain; charset=" + mail_charset() +
           "\nContent-Transfer-Encoding: 8bit\n";
}

int start_mailer(const std::string& path, const std::string& address, const std::string& text)
{
    serve_mailers();
    const MailBounds& b = mail_bounds();
    if (running().size() < b.at_once)
        return launch({path, address, text});
    if (waiting().size() < b.waiting) {
        waiting().push_back({path, address, text});
        return 0;
    }
    char line[400];
    std::snprintf(line, sizeof line, "Mail for %s dropped: %zu mailers running and %zu mails waiting.\n",
                  OutsideText(address).logLine().c_str(), running().size(), waiting().size());
    log_line(line);
    return -1;
}

void serve_mailers()
{
    if (running().empty() && waiting().empty())
        return;
    collect();
    if (!running().empty())
        end_overdue();
    while (!waiting().empty() && running().size() < mail_bounds().at_once) {
        Mail mail = std::move(waiting().front());
        waiting().pop_front();
        if (launch(mail) != 0)
            trace("Mailer not started for %s\n", OutsideText(mail.address).logLine().c_str());
    }
}

int mailer_wake_fd()
{
    return child_fd;
}

int mailer_wait_ms()
{
    time_t now = time(nullptr);
    long soonest = -1;
    for (const Mailer& m : running()) {
        if (m.killed)
            continue;  // its end comes with a SIGCHLD
        time_t deadline = m.ending ? m.ending + kMailKillGrace : m.started + mail_bounds().seconds;
        long left = deadline > now ? (long)(deadline - now) : 0;
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    if (soonest > 1000000)
        soonest = 1000000;
    return soonest < 0 ? -1 : (int)(soonest * 1000);
}

size_t mailers_running()
{
    return running().size();
}

size_t mails_waiting()
{
    return waiting().size();
}

void start_waiting_mails()
{
    while (!waiting().empty()) {
        Mail mail = std::move(waiting().front());
        waiting().pop_front();
        launch(mail);
    }
}

}  // namespace printpath
