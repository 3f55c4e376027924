// Conversations with the spooler: lpc, lpd -V and lpq by full path through
// the command runner (no shell), with the texts each spooler answers:
//
//   lpc status <q>   LPRng: line 1 a header, line 2 "<q>@host  enabled  enabled  <jobs> ..."
//                           unknown queue: line 2 "... spool queue for '<q>' does not exist ..."
//                           daemon not running: "Printer '<q>@host' - cannot open connection ..."
//                    BSD:   "<q>:", "\tqueuing is enabled", "\tprinting is enabled",
//                           "\tno entries" (or "\t<n> entries ..."), "\tprinter idle"
//                           unknown queue: line 1 "unknown printer <q>"
//                    Any other answer (cut short, empty, something else) cannot
//                    be read: the queue is neither known nor unknown, idle nor busy.
//   lpd -V           LPRng: its version line, which names "LPRng"; BSD lpd refuses -V
//   lpc down <q> ... BSD takes a status text after the queue; LPRng reads every
//                    further word as another queue, so it gets the queue alone
//   lpc up <q>       both: enables queuing and printing and starts the queue
//   lpc stop|start|enable|disable|down|up <q>
//                    BSD lpc does the work itself: it writes the queue's status
//                    file and sets its lock file's mode (following a link in its
//                    place), and lets a user other than root do so only in the
//                    group operator; it runs as the owner of the queue's
//                    directory. LPRng's lpc asks lpd, which works as its account.
//   lpc reread all   LPRng: lpd reads its printcap again (until then it answers
//                    from the old one); BSD lpd reads it at every request
#include "engine/spooler.h"

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "engine/printcap.h"
#include "engine/queue_folder.h"
#include "engine/queue_record.h"
#include "engine/store_dirs.h"
#include "engine/vstore.h"
#include "engine/vstore_files.h"
#include "model/nodes.h"
#include "model/show_node.h"
#include "runtime/command_runner.h"
#include "runtime/display.h"
#include "runtime/message_hold.h"
#include "runtime/nls.h"
#include "runtime/unique_fd.h"
#include "runtime/whole_file.h"

namespace {

const char* const kDownText = "This printer queue is down and will be removed immediately.";
// The group BSD lpc asks of a user other than root for its control commands.
const char* const kLpcOperatorGroup = "operator";
// The file in a queue's directory whose text BSD lpq shows (its status).
const char* const kBsdStatusFile = "status";

// The output line i (0-based) contains text; a missing line does not.
bool lineHas(StringVector* lines, unsigned i, const char* text)
{
    return lines != nullptr && i < lines->count && lines->items[i] != nullptr &&
           std::strstr(lines->items[i], text) != nullptr;
}

bool outputSaysUnreachable(StringVector* lines)
{
    if (lines == nullptr)
        return false;
    for (unsigned i = 0; i < lines->count; i++)
        if (std::strstr(lines->items[i], "cannot open connection") != nullptr)
            return true;
    return false;
}

// The status says the spooler does not know the queue.
bool saysUnknownQueue(StringVector* lines)
{
    return lineHas(lines, 0, "unknown printer") || lineHas(lines, 1, "not in printcap") ||
           lineHas(lines, 1, "no spool directory") || lineHas(lines, 1, "does not exist");
}

// The whitespace-separated words of a line.
std::vector<std::string> words(const char* line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// LPRng's line of a known queue: "<q>@host", printing, spooling and the
// number of jobs; -1 when the status has no such line.
long lprngJobCount(StringVector* lines, const char* queue)
{
    if (lines == nullptr || lines->count < 2 || lines->items[1] == nullptr)
        return -1;
    std::vector<std::string> w = words(lines->items[1]);
    std::string name = std::string(queue) + "@";
    if (w.size() < 4 || w[0].compare(0, name.size(), name) != 0 || w[0].size() == name.size() ||
        w[3].find_first_not_of("0123456789") != std::string::npos || w[3].size() > 9)
        return -1;
    return std::stol(w[3]);
}

// BSD's status of a known queue: "<q>:" and, on the fourth line, "no
// entries" or "<n> entr..." in the spool area.
bool bsdStatusReadable(StringVector* lines, const char* queue)
{
    if (lines == nullptr || lines->count < 4 || lines->items[0] == nullptr || lines->items[3] == nullptr)
        return false;
    std::string first = lines->items[0];
    if (!first.empty() && first.back() == '\n')
        first.pop_back();
    if (first != std::string(queue) + ":")
        return false;
    std::vector<std::string> w = words(lines->items[3]);
    return w.size() >= 2 && w[1].compare(0, 4, "entr") == 0 &&
           (w[0] == "no" || w[0].find_first_not_of("0123456789") == std::string::npos);
}

// The queue's switches from its status: LPRng's line of the queue names
// printing and spooling "enabled" or "disabled" in its second and third
// words; BSD's second and third lines say "queuing is ..." and "printing
// is ...". False when the status shows neither.
bool readSwitches(StringVector* lines, const char* queue, QueueSwitches& out)
{
    if (lprngJobCount(lines, queue) >= 0) {
        std::vector<std::string> w = words(lines->items[1]);
        out.printing = w[1] == "enabled";
        out.spooling = w[2] == "enabled";
        return (out.printing || w[1] == "disabled") && (out.spooling || w[2] == "disabled");
    }
    if (!bsdStatusReadable(lines, queue))
        return false;
    bool queuing = lineHas(lines, 1, "queuing is enabled");
    bool printing = lineHas(lines, 2, "printing is enabled");
    out.spooling = queuing;
    out.printing = printing;
    return (queuing || lineHas(lines, 1, "queuing is disabled")) &&
           (printing || lineHas(lines, 2, "printing is disabled"));
}

std::string program(const char* path)
{
    return hostPath(path);
}

// The end of a spooler command that ran (rc) with its output lines: a
// failure also where lpc could not reach the spooler daemon; the lines go
// to out (null: dropped). Its status.
int commandEnded(int rc, StringVector* lines, StringVector** out)
{
    if (rc == 0 && outputSaysUnreachable(lines))
        rc = -1;
    if (out != nullptr)
        *out = lines;
    else
        StringVectorFree(&lines);
    return rc;
}

// The user BSD lpc's control commands on a queue run as: the owner of the
// queue's directory (the spooler's account, to which the commands give it),
// or the spooler's account where the directory cannot be taken as one of
// the store's; with the group BSD lpc asks of a user other than root for
// its control commands. False for a directory of root's, which only root
// can write: lpc then runs as root.
bool controlUser(const QueueFolder& queue, RunAs& as)
{
    UniqueFd dir(queue.openDirectory());
    struct stat st;
    struct passwd* pw = nullptr;
    if (dir.valid() && fstat(dir.get(), &st) == 0) {
        if (st.st_uid == 0)
            return false;
        pw = getpwuid(st.st_uid);
        as.uid = st.st_uid;
        as.gid = pw != nullptr ? pw->pw_gid : st.st_gid;
    } else if ((pw = getpwnam(spoolerAccount())) != nullptr) {
        as.uid = pw->pw_uid;
        as.gid = pw->pw_gid;
    } else {
        // Nobody to run it as: it does not run as root either.
        as.uid = as.gid = (uid_t)-1;
    }
    as.groups.clear();
    if (struct group* operators = getgrnam(kLpcOperatorGroup))
        as.groups.push_back(operators->gr_gid);
    return true;
}

// BSD lpd leaves the queue's status file root's (0660) once it has
// printed, and lpc run as the directory's owner could then not write the
// texts of stop and down that lpq shows. Such a file, regular and with a
// single link (so one lpd made there, never a link to another file), is
// given to that owner through the descriptor it was checked by.
void giveStatusFile(const QueueFolder& queue, const RunAs& as)
{
    UniqueFd dir(queue.openDirectory());
    UniqueFd fd(dir.valid() ? openat(dir.get(), kBsdStatusFile,
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                            : -1);
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        st.st_uid != 0)
        return;
    // Where this fails, lpc says it cannot write the file and changes the
    // switch all the same.
    if (fchown(fd.get(), as.uid, as.gid) != 0)
        return;
}

// Runs lpc's control command verb on the queue (with text after it, for
// BSD's down): LPRng's lpc as root, since its lpd does the work in the
// queue's directory as the spooler's account; BSD's lpc, which writes the
// queue's lock and status files itself and changes the lock file's mode
// through a link the account put in its place, as the owner of the
// queue's directory (controlUser), so that nothing the account put there
// makes lpc touch a file the account could not. out as spoolerCommand's.
int queueControl(StringVector** out, const char* verb, const QueueFolder& queue,
                 const char* text = nullptr)
{
    std::string lpc = program(LPC_PROGRAM);
    RunAs as;
    if (!controlUser(queue, as) || spoolerIsLPRng()) {
        std::string pattern = std::string("%s ") + verb + " %s" + (text ? " %s" : "");
        return spoolerCommand(out, pattern.c_str(), lpc.c_str(), queue.c_str(), text);
    }
    StringVector* lines = nullptr;
    int rc = -1;
    if (as.uid == (uid_t)-1) {
        StringVectorCreate(&lines);
        NLSShow(msg::VNTPasswdError, MESSAGE_ERROR, "Cr_V_Dir", nullptr, spoolerAccount());
    } else {
        giveStatusFile(queue, as);
        const char* argv[] = {lpc.c_str(), verb, queue.c_str(), text, nullptr};
        rc = RunArgv(argv, &lines, &as);
    }
    return commandEnded(rc, lines, out);
}

// Runs "lpc <verb> <queue>"; 0, or -1 with its output added to failed.
int lpcVerb(const char* verb, const QueueFolder& queue, StringVector* failed)
{
    StringVector* lines = nullptr;
    int rc = queueControl(&lines, verb, queue);
    if (rc != 0 && failed != nullptr)
        StringVectorAppend(failed, lines);
    StringVectorFree(&lines);
    return rc;
}

// Reports a status the spooler gave that says nothing readable of the queue.
void reportUnreadable(StringVector* lines, const char* queue)
{
    std::string command = std::string(LPC_PROGRAM) + " status " + (queue ? queue : "");
    showCommandOutput(lines);
    NLSShow(msg::VNTLpcUnreadable, MESSAGE_ERROR, "LF", nullptr, command.c_str());
}

int countTexts(const char* pattern)
{
    int n = 0;
    for (const char* p = std::strstr(pattern, "%s"); p != nullptr; p = std::strstr(p + 2, "%s"))
        n++;
    return n;
}

}  // namespace

int spoolerCommand(StringVector** out, const char* pattern, const char* a, const char* b,
                   const char* c)
{
    StringVector* lines = nullptr;
    int rc;
    switch (countTexts(pattern)) {
    case 0:
        rc = srun(pattern, &lines);
        break;
    case 1:
        rc = srun(pattern, a ? a : "", &lines);
        break;
    case 2:
        rc = srun(pattern, a ? a : "", b ? b : "", &lines);
        break;
    case 3:
        rc = srun(pattern, a ? a : "", b ? b : "", c ? c : "", &lines);
        break;
    default:
        StringVectorCreate(&lines);
        rc = -1;
        break;
    }
    return commandEnded(rc, lines, out);
}

bool spoolerIsLPRng()
{
    StringVector* lines = nullptr;
    std::string lpd = program(LPD_PROGRAM);
    spoolerCommand(&lines, "%s -V", lpd.c_str());
    bool lprng = lineHas(lines, 0, "LPRng");
    StringVectorFree(&lines);
    return lprng;
}

void showCommandOutput(StringVector* lines)
{
    std::vector<std::string> text;
    for (unsigned i = 0; lines != nullptr && i < lines->count; i++)
        text.push_back(lines->items[i] ? lines->items[i] : "");
    HoldOrShow([text] {
        static NodePtr* node = nullptr;
        if (node == nullptr)
            node = create_node_ptr(OUTPUT, nullptr, "srun error");
        if (node == nullptr)
            return;
        auto* old = static_cast<StringVector*>(node->data);
        StringVectorFree(&old);
        StringVector* copy = nullptr;
        if (StringVectorCreate(&copy))
            for (const std::string& line : text)
                StringVectorAdd(copy, line.c_str());
        node->data = copy;
        ShowNode(node);
    });
}

SpoolerAnswer spoolerKnowsQueue(const char* name)
{
    StringVector* lines = nullptr;
    std::string lpc = program(LPC_PROGRAM);
    int rc = spoolerCommand(&lines, "%s status %s", lpc.c_str(), name);
    SpoolerAnswer known;
    if (rc != 0) {
        std::string command = std::string(LPC_PROGRAM) + " status " + (name ? name : "");
        showCommandOutput(lines);
        NLSShow(msg::VNTLpcFailed, MESSAGE_ERROR, "LF", nullptr, command.c_str());
        known = SpoolerAnswer::NotAsked;
    } else if (LpcQueueStatus s = readLpcStatus(lines, name); s.unknown) {
        known = SpoolerAnswer::Unknown;
    } else if (s.lprngJobs >= 0 || s.bsdReadable) {
        known = SpoolerAnswer::Known;
    } else {
        reportUnreadable(lines, name);
        known = SpoolerAnswer::Unreadable;
    }
    StringVectorFree(&lines);
    return known;
}

QueueNameState queueNameState(const char* name)
{
    SpoolerAnswer known = spoolerKnowsQueue(name);
    // A removal killed between its printcap rewrite and the reread leaves
    // LPRng answering from its old printcap: have it read the new one.
    // A creation killed between the same two steps leaves a whole queue
    // that LPRng has not read yet.
    if ((known == SpoolerAnswer::Known && isOrphanQueue(name)) ||
        (known == SpoolerAnswer::Unknown && virtualQueueExists(name) && printcapHasBlock(name))) {
        spoolerReread();
        known = spoolerKnowsQueue(name);
    }
    if (known == SpoolerAnswer::Unreadable)
        return QueueNameState::Unreadable;
    // A spooler that cannot be asked does not hold the name either.
    return known == SpoolerAnswer::Known ? QueueNameState::Taken : QueueNameState::Free;
}

QueueNameState newQueueNameState(const char* name)
{
    // The spooler reads the same printcap: one the rule refuses is named
    // before it is asked.
    if (checkPrintcapFiles() != 0)
        return QueueNameState::Unreadable;
    return printcapCarriesName(name) ? QueueNameState::Taken : queueNameState(name);
}

bool queueNameIsFree(const char* name)
{
    return queueNameState(name) == QueueNameState::Free;
}

int queueIsIdle(const char* queue)
{
    StringVector* status = nullptr;
    std::string lpc = program(LPC_PROGRAM);
    if (spoolerCommand(&status, "%s status %s", lpc.c_str(), queue) != 0) {
        showCommandOutput(status);
        NLSShow(msg::VNTCommandFailed, MESSAGE_ERROR, "R_P", nullptr, LPC_PROGRAM);
        StringVectorFree(&status);
        return -1;
    }
    LpcQueueStatus s = readLpcStatus(status, queue);
    if (s.unknown) {
        NLSShow(msg::VNTModifyError, MESSAGE_ERROR, "R_P", nullptr, PRINTCAP_FILE);
        StringVectorFree(&status);
        return -1;
    }
    bool lprng = spoolerIsLPRng();
    if (lprng ? s.lprngJobs < 0 : !s.bsdReadable) {
        reportUnreadable(status, queue);
        StringVectorFree(&status);
        return -1;
    }
    bool idle = lprng ? s.lprngJobs == 0 : s.bsdIdle;
    StringVectorFree(&status);
    if (idle)
        return 0;
    StringVector* jobs = nullptr;
    std::string lpq = program(LPQ_PROGRAM);
    if (spoolerCommand(&jobs, "%s -P %s", lpq.c_str(), queue) != 0) {
        showCommandOutput(jobs);
        NLSShow(msg::VNTCommandFailed, MESSAGE_ERROR, "R_P", nullptr, LPQ_PROGRAM);
    } else {
        NLSShow(msg::VNTQueueNotEmpty, MESSAGE_ERROR, "R_P", nullptr, queue);
    }
    StringVectorFree(&jobs);
    return -1;
}

int queueSwitches(const char* queue, QueueSwitches& out)
{
    StringVector* status = nullptr;
    std::string lpc = program(LPC_PROGRAM);
    int rc = spoolerCommand(&status, "%s status %s", lpc.c_str(), queue);
    bool read = rc == 0 && readSwitches(status, queue, out);
    StringVectorFree(&status);
    return read ? 0 : -1;
}

int restoreQueueSwitches(const QueueFolder& queue, const QueueSwitches& before,
                         StringVector* failed)
{
    // "up" also clears the status text that BSD's "down" leaves.
    if (before.printing && before.spooling)
        return lpcVerb("up", queue, failed);
    int rc = lpcVerb(before.printing ? "start" : "stop", queue, failed);
    if (lpcVerb(before.spooling ? "enable" : "disable", queue, failed) != 0)
        rc = -1;
    return rc;
}

int takeQueueDown(const QueueFolder& queue)
{
    if (queueIsIdle(queue.c_str()) != 0)
        return -1;
    // What a failed removal gives the queue back; without a readable
    // status, a queue that takes and prints jobs.
    QueueSwitches before;
    queueSwitches(queue.c_str(), before);
    // Recorded before the queue goes down, for the next command should
    // this one be cut short; it goes with the queue's directory.
    QueueRecord record;
    record.command = "remove";
    record.printing = before.printing;
    record.spooling = before.spooling;
    record.local = printcapLocalHasBlock(queue.c_str());
    if (writeQueueRecord(queue.name(), record) != 0)
        return -1;
    StringVector* lines = nullptr;
    int rc = queueControl(&lines, "down", queue, spoolerIsLPRng() ? nullptr : kDownText);
    // Nothing is shown until the queue is as it was: a page that waits
    // for a key could end the program before.
    MessageHold hold;
    if (rc != 0) {
        // A down that failed half way is taken back too.
        showCommandOutput(lines);
        StringVectorFree(&lines);
        restoreQueueSwitches(queue, before, nullptr);
        removeQueueRecord(queue.name());
        return -1;
    }
    StringVectorFree(&lines);
    if (removePrintcapEntries(queue.name()) != 0) {
        // The queue keeps its blocks: it goes on as before.
        StringVector* failed = nullptr;
        StringVectorCreate(&failed);
        if (restoreQueueSwitches(queue, before, failed) != 0)
            showCommandOutput(failed);
        else
            removeQueueRecord(queue.name());
        StringVectorFree(&failed);
        return -1;
    }
    return 0;
}

int replacePrintcapEntry(const QueueFolder& folder, NodePtr* tree,
                         const std::function<int()>& whileStopped)
{
    const char* queue = folder.c_str();
    std::string device = formValue(tree, "device_name");
    std::string aliases = formValue(tree, "aliases_list");
    std::string description = formValue(tree, "printer_desc");
    if (!checkStoreName(device.c_str()) ||
        !checkAliasList(aliases.c_str()) || !checkDescription(description.c_str()))
        return -1;
    // A block edited by hand, or an alias that goes while another entry
    // includes it, is refused before the queue is touched.
    if (checkPrintcapBlocks(queue, true) != 0 ||
        checkPrintcapInclusions(queue, aliases.c_str()) != 0)
        return -1;
    bool local = printcapLocalHasBlock(queue);
    // The queue's printing switch as it was; unreadable: printing.
    QueueSwitches before;
    queueSwitches(queue, before);
    // Recorded before the queue stops, for the next command should this
    // one be cut short before the queue runs again.
    QueueRecord record;
    record.command = "change";
    record.printing = before.printing;
    record.spooling = before.spooling;
    record.local = local;
    if (writeQueueRecord(folder.name(), record) != 0)
        return -1;
    StringVector* failed = nullptr;
    StringVectorCreate(&failed);
    int result = -1;
    bool started = true;
    {
        // Nothing is shown while the queue is stopped (a page that waits for
        // a key could end the program there).
        MessageHold hold;
        // Each file is rewritten in one step; a failure leaves its old
        // block, and a block already replaced goes back, so that -1 leaves
        // the files as they were.
        std::string old, oldLocal;
        bool mainDone = false, localDone = false;
        if (lpcVerb("stop", folder, failed) == 0) {
            mainDone = replacePrintcapBlock(queue, device.c_str(), aliases.c_str(),
                                            description.c_str(), PRINTCAP_FILE, &old) == 0;
            localDone = mainDone && local &&
                        replacePrintcapBlock(queue, device.c_str(), aliases.c_str(),
                                             description.c_str(), PRINTCAP_LOCAL_FILE,
                                             &oldLocal) == 0;
            result = mainDone && (localDone || !local) ? 0 : -1;
            if (result == 0 && whileStopped && whileStopped() != 0)
                result = -1;
        }
        // Printing goes on as before, whatever happened above.
        if (before.printing && lpcVerb("start", folder, failed) != 0) {
            result = -1;
            started = false;
        }
        if (result != 0 && localDone)
            putBackPrintcapBlock(folder.name(), oldLocal, PRINTCAP_LOCAL_FILE);
        if (result != 0 && mainDone)
            putBackPrintcapBlock(folder.name(), old, PRINTCAP_FILE);
        if (failed->count > 0)
            showCommandOutput(failed);
    }
    // A queue that could not be started again keeps its record: the next
    // command tries again.
    if (started)
        removeQueueRecord(folder.name());
    StringVectorFree(&failed);
    return result;
}

int checkQueueStatus(const char* queue)
{
    StringVector* lines = nullptr;
    std::string lpc = program(LPC_PROGRAM);
    if (spoolerCommand(&lines, "%s status %s", lpc.c_str(), queue) != 0) {
        showCommandOutput(lines);
        NLSShow(msg::VNTCommandFailed, MESSAGE_ERROR, "R_P", nullptr, LPC_PROGRAM);
        StringVectorFree(&lines);
        return -1;
    }
    StringVectorFree(&lines);
    return 0;
}

bool lpstatQueueIsFree(const char* name)
{
    StringVector* lines = nullptr;
    std::string lpstat = program(LPSTAT_PROGRAM);
    int rc = spoolerCommand(&lines, "%s -p%s", lpstat.c_str(), name);
    bool free = rc != 0 || lineHas(lines, 0, "ERROR");
    StringVectorFree(&lines);
    return free;
}

void spoolerReread()
{
    std::string lpc = program(LPC_PROGRAM);
    spoolerCommand(nullptr, "%s reread all", lpc.c_str());
}

int spoolerStatusLines(StringVector** lines, std::string& command)
{
    *lines = nullptr;
    StringVector* version = nullptr;
    std::string lpd = program(LPD_PROGRAM);
    std::string lpc = program(LPC_PROGRAM);
    int rc = spoolerCommand(&version, "%s -V", lpd.c_str());
    // lpd -V that cannot run (BSD lpd refuses -V) means a BSD spooler.
    bool all = rc == 0 && lineHas(version, 0, "LPRng");
    StringVectorFree(&version);
    command = std::string(LPC_PROGRAM) + (all ? " status all" : " status");
    rc = all ? spoolerCommand(lines, "%s status all", lpc.c_str())
             : spoolerCommand(lines, "%s status", lpc.c_str());
    if (rc != 0) {
        NLSShow(msg::VNTLpcFailed, MESSAGE_ERROR, "LF", nullptr, command.c_str());
        StringVectorFree(lines);
        return -1;
    }
    return 0;
}

LpcQueueStatus readLpcStatus(StringVector* lines, const char* queue)
{
    LpcQueueStatus s{};
    s.unreachable = outputSaysUnreachable(lines);
    s.unknown = saysUnknownQueue(lines);
    s.lprngJobs = lprngJobCount(lines, queue);
    s.bsdReadable = bsdStatusReadable(lines, queue);
    s.bsdIdle = lineHas(lines, 3, "no entries");
    return s;
}
