// The list command of print servers and printers (lsvntprt without "-D"):
// one line or block per printer of the host list, in six forms. The long,
// short and verbose lists register for the status of every printer they
// list, a request window of them at a time, wait for the reports (a bounded
// wait: a printer that does not answer is listed as offline), end each
// registration once its report is in, and print; the verbose list also
// prints the print server's tag groups.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "client/tags.h"
#include "engine/print_servers.h"
#include "engine/server_types.h"
#include "model/node_values.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "model/printer_load.h"
#include "model/printer_records.h"
#include "client/server_wait.h"
#include "model/settings_menu.h"
#include "model/status.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/outside_text.h"
#include "runtime/param_list.h"
#include "runtime/privilege.h"
#include "runtime/terminal_text.h"
#include "runtime/visible.h"

namespace {

unsigned char colon = 0;
// The printers of the status exchange under way, by number, and those of
// them whose answer has come.
std::set<uint32_t> exchanging;
std::set<uint32_t> answered;
// While registrations end as their reports come: the printers reported and
// still registered, and whether the server has stopped answering the
// requests that end registrations.
bool endEarly = false;
std::vector<uint32_t> reported;
bool unregisterGaveUp = false;
// The answer to the verbose list's tag request has come (the reports of the
// other printers on view also mark the request-done flag).
bool tagsArrived = false;

const char kDashes[] = "-------------------------------------------------------";  // 55
const char kRule[] =
    "===============================================================================";  // 79

int shownCount()
{
    NodeList* shown = shownPrinters();
    return shown ? shown->last + 1 : 0;
}

PrinterNode* shownAt(int i)
{
    return printer_of(shownPrinters()->items[i]);
}

// The port character as shown; a blank for an address without one.
char portOf(const PrinterNode* p)
{
    char port = p->info ? get_port_char(&p->info->address) : 0;
    return ShownChar(port ? port : ' ').value();
}

// The first address of the printer's host record, dotted.
std::string addressOf(const PrinterNode* p)
{
    if (!p->host || !p->host->h_addr_list || !p->host->h_addr_list[0])
        return "";
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, p->host->h_addr_list[0], dotted, sizeof dotted);
    return dotted;
}

bool hasStatusFeature(const PrinterNode* p)
{
    return p->info && (p->info->features & REG_STATUS);
}

// Fixed-width columns are counted in the terminal's cells ("%-N.Ns" of
// printf counts bytes). A name cut to its column ends in ">"; the texts
// of the suite and the statuses are cut as they are.
std::string nameColumn(const OutsideText& name, size_t cells)
{
    return TerminalField(name.terminal(), cells, true);
}

std::string textColumn(const std::string& text, size_t cells)
{
    return TerminalField(MakeVisible(text, VisibleForm::Hex), cells);
}

std::string outsideColumn(const std::string& shown, size_t cells)
{
    return TerminalField(shown, cells);
}

// The printer's host name as the lists show it.
ShownForm hostOf(const PrinterNode* p)
{
    return get_printer_host(p).terminal();
}

// The status text of a line: "offline" while the status is still retrieved.
std::string lineStatus(const StatusNode* s, const char* offline)
{
    return s && s->pending ? offline : OutsideText(status_text(s)).terminal().str();
}

// The printer's report has come: to this exchange, or before it. A printer
// without a status (no entry) has nothing to wait for.
bool reportArrived(const PrinterNode* p)
{
    const StatusNode* s = get_status_node(p);
    return !s || answered.count(p->number) || (s->pending == 0 && s->changed);
}

// Ends a printer's status registration, a request window of such requests
// at a time. Once the server has left a window of them unanswered for
// kStatusWaitSeconds, no more are sent: message 400 says so at the end of
// the exchange, and the registrations left end with the client's
// unregistration when the program ends.
void endRegistration(PrinterNode* p)
{
    const StatusNode* s = get_status_node(p);
    if (!s || !s->registered || unregisterGaveUp)
        return;
    const int window = qv_load_window();
    if (qv_unanswered_requests() >= window &&
        !pumpUntil([window] { return qv_unanswered_requests() < window; }, kStatusWaitSeconds)) {
        unregisterGaveUp = true;
        return;
    }
    stop_status_monitor(p, listStatusCallback);
}

// Ends the registrations of the printers whose report has come.
void endReported()
{
    while (!reported.empty()) {
        uint32_t number = reported.back();
        reported.pop_back();
        if (PrinterNode* p = find_printer_by_number(number, allPrinters()))
            endRegistration(p);
    }
}

// Whether the printer's report came before its registration by the list
// (to a registration of the load); it then counts as answered.
bool reportedBefore(const PrinterNode* p)
{
    if (answered.count(p->number))
        return true;
    const StatusNode* s = get_status_node(p);
    if (!s || !s->registered || s->pending != 0)
        return false;
    answered.insert(p->number);
    if (endEarly)
        reported.push_back(p->number);
    return true;
}

// Registers for the status of the printers and waits for their reports, the
// registrations going out while fewer than a request window of them wait
// for their first report. A printer whose report has not come
// kStatusWaitSeconds after its registration is listed as offline. Each
// registration ends as soon as its report is in (the report's status stays
// for the line), so that a list of any length holds about a window of them
// at a time; with second (one printer listed), a second report is waited
// for as well, and the registration ends with endExchange.
void startExchange(const std::vector<PrinterNode*>& printers, bool second)
{
    using Clock = std::chrono::steady_clock;
    // Protocol time: shorter while the client library's clock runs fast.
    const auto giveUp = std::chrono::milliseconds(qv_real_ms(unsigned(kStatusWaitSeconds)));
    exchanging.clear();
    answered.clear();
    reported.clear();
    unregisterGaveUp = false;
    endEarly = !second;
    for (PrinterNode* p : printers)
        exchanging.insert(p->number);
    // Reports that came before the listing count, and their registrations
    // end first: they would leave no room for those of the others.
    for (PrinterNode* p : printers)
        reportedBefore(p);
    const size_t window = size_t(qv_load_window());
    std::vector<Clock::time_point> sent(printers.size());
    size_t next = 0;
    // The registrations sent that were still open when last looked at: a
    // registration goes out only while fewer than a window are, so a look
    // costs a window's printers however many have been listed.
    std::vector<size_t> unanswered;
    // Registrations that still wait for their report and are not given up.
    auto waiting = [&] {
        const auto now = Clock::now();
        auto closed = [&](size_t i) { return reportArrived(printers[i]) || now - sent[i] >= giveUp; };
        unanswered.erase(std::remove_if(unanswered.begin(), unanswered.end(), closed),
                         unanswered.end());
        return unanswered.size();
    };
    while (next < printers.size()) {
        endReported();
        if (waiting() >= window) {
            pumpUntil([&] { return waiting() < window || !reported.empty(); }, kStatusWaitSeconds);
            continue;
        }
        PrinterNode* p = printers[next];
        sent[next] = Clock::now();
        unanswered.push_back(next++);
        if (!reportedBefore(p))
            start_status_monitor(p, listStatusCallback);
    }
    setRequestDone(0);
    for (endReported(); waiting() > 0; endReported())
        pumpUntil([&] { return waiting() == 0 || !reported.empty(); }, kStatusWaitSeconds);
    for (size_t i = 0; second && i < printers.size(); ++i) {
        PrinterNode* p = printers[i];
        answered.erase(p->number);
        if (StatusNode* s = get_status_node(p))
            s->changed = 0;
        setRequestDone(0);
        pumpUntil([p] { return reportArrived(p); }, kStatusWaitSeconds);
    }
    refreshPrinterScreen(0);
}

// Ends the status registrations left (of printers whose report has not
// come, or that waited for a second one) and waits for the answers while
// they keep coming. A server that stopped answering them is reported once.
void endExchange(const std::vector<PrinterNode*>& printers)
{
    endEarly = false;
    for (PrinterNode* p : printers)
        endRegistration(p);
    for (int before = qv_unanswered_requests(); before > 0; before = qv_unanswered_requests())
        if (!pumpUntil([before] { return qv_unanswered_requests() < before; }, kStatusWaitSeconds))
            break;
    if (unregisterGaveUp || qv_unanswered_requests() > 0) {
        std::fflush(stdout);
        NLSShow(msg::GENServTransTimeOut, MESSAGE_INFO, "TT", nullptr);
    }
    exchanging.clear();
    reported.clear();
    refreshPrinterScreen(0);
}

// The shown printers, those with the status feature alone when asked.
std::vector<PrinterNode*> shownWithStatus(bool featureOnly)
{
    std::vector<PrinterNode*> out;
    for (int i = 0; i < shownCount(); ++i) {
        PrinterNode* p = shownAt(i);
        if (p && (featureOnly ? hasStatusFeature(p) : p->info != nullptr))
            out.push_back(p);
    }
    return out;
}

std::string resolved(OutsideRef description)
{
    char* copy = NLSResolve(strdup(description.bytes() ? description.bytes() : ""), 1);
    std::string out = outsideColumn(OutsideText(copy).terminal(), 45);
    std::free(copy);
    return out;
}

// The text of the enumeration item of that value, resolved; null for none.
OutsideRef enumText(const TagDef* def, uint32_t value)
{
    for (TagListItem* e = tag_item_list(def); e; e = e->next)
        if (e->value == value) {
            e->text = NLSResolve(e->text.bytes(), 1);
            return e->text;
        }
    return nullptr;
}

void printValue(const TagValue* v)
{
    const TagDef* def = tag_definition(v->index);
    if (!def)
        return;
    // The description in its 45 cells.
    std::string d = resolved(def->description);
    switch (def->type) {
    case TAG_STRING:
        std::printf("%s%s\n", d.c_str(), OutsideText(v->value.text).terminal().c_str());
        break;
    case TAG_BYTE: std::printf("%s%u\n", d.c_str(), unsigned(v->value.byte)); break;
    case TAG_POSITIVE_INTEGER: std::printf("%s%u\n", d.c_str(), unsigned(v->value.word)); break;
    case TAG_POSITIVE_LONG: std::printf("%s%u\n", d.c_str(), unsigned(v->value.dword)); break;
    case TAG_INTEGER: std::printf("%s%d\n", d.c_str(), int(int16_t(v->value.word))); break;
    case TAG_LONG: std::printf("%s%d\n", d.c_str(), int(int32_t(v->value.dword))); break;
    case TAG_IP_ADDRESS: {
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, v->value.ip, dotted, sizeof dotted);
        HostRecord* host = create_host_record(dotted);
        std::string name =
            host && host->h_name.bytes() ? OutsideText(host->h_name).terminal().str() : dotted;
        std::printf("%s%s\n", d.c_str(), name.c_str());
        free_host_record(host);
        break;
    }
    case TAG_ENUM_BYTE:
    case TAG_ENUM_LONG:
    case TAG_ENUM_WORD: {
        uint32_t value = def->type == TAG_ENUM_BYTE   ? v->value.byte
                         : def->type == TAG_ENUM_WORD ? v->value.word
                                                      : v->value.dword;
        if (OutsideRef t = enumText(def, value); t.bytes())
            std::printf("%s%s\n", d.c_str(), OutsideText(t).terminal().c_str());
        break;
    }
    case TAG_MASK_BYTE:
    case TAG_MASK_LONG:
    case TAG_MASK_WORD: {
        uint32_t value = def->type == TAG_MASK_BYTE   ? v->value.byte
                         : def->type == TAG_MASK_WORD ? v->value.word
                                                      : v->value.dword;
        OutsideChars t = mask_text(v->index, value);
        std::printf("%s%s\n", d.c_str(), OutsideText(t).terminal().c_str());
        std::free(t.bytes());
        break;
    }
    case TAG_INDEX_OF_ARRAY: std::printf("\n"); break;
    default: break;
    }
}

void printTagGroup(PrinterNode* p, int group)
{
    tagsArrived = false;
    setRequestDone(0);
    if (qv_get_tag_vars(&p->info->address, QV_ADAPTER_CMD, group, nullptr, printTagValuesCallback,
                        intptr_t(p->number)) >= 0)
        pumpUntil([] { return tagsArrived; }, kReplyWaitSeconds);
    std::printf("\n");
}

}  // namespace

void setColonOutput(unsigned char c) { colon = c; }
unsigned char colonOutput() { return colon; }

int checkHostsGiven(int count)
{
    if (count != 0)
        return 0;
    NLSPrint(msg::QVHFlagNeedsHosts);
    std::fflush(stdout);
    return -1;
}

void listStatusCallback(void* reply, intptr_t number)
{
    qvCallback(reply, number);
    setRequestDone(0);
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    if (!info || !exchanging.count(uint32_t(number)))
        return;
    bool done = false;
    if (info->type == QV_ERROR)
        done = true;
    else if (info->type == QV_SUCCESS)
        done = info->success_code == 12;
    else if (info->type == QV_STATUS_CODE) {
        unsigned kind = info->status.kind;
        done = info->status.event != PRINTER_CHANGED &&
               (kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6);
    }
    if (done) {
        setRequestDone(1);
        answered.insert(uint32_t(number));
        if (endEarly)
            reported.push_back(uint32_t(number));
    }
}

void printTagValuesCallback(void* reply, intptr_t number)
{
    tagsArrived = true;
    setRequestDone(1);
    const ReturnInfo* info = static_cast<const ReturnInfo*>(reply);
    if (!info)
        return;
    if (info->type == QV_TAG_VARS) {
        for (const TagValue* v = info->tag_vars; v; v = v->next)
            printValue(v);
        return;
    }
    if (info->type == QV_ERROR && info->error.code == 12)
        return;
    qvCallback(reply, number);
}

int listLong()
{
    int n = shownCount();
    if (!colon && n >= 1) {
        std::string printer = NLSString(msg::LDDPrinter), ip = NLSString(msg::QVIPAddress),
                    port = NLSString(msg::QVPort), card = NLSString(msg::QVCardType),
                    status = NLSString(msg::GENStatus);
        std::printf("%s  %s  %s %s  %s\n", textColumn(printer, 16).c_str(),
                    textColumn(ip, 15).c_str(), textColumn(port, 4).c_str(),
                    textColumn(card, 14).c_str(), textColumn(status, 26).c_str());
        std::printf("%16.16s  %15.15s  %4.4s %14.14s  %26.26s\n", kDashes, kDashes, kDashes,
                    kDashes, kDashes);
    }
    std::vector<PrinterNode*> watched = shownWithStatus(true);
    startExchange(watched, n == 1 && !watched.empty() && watched[0]->info->server_type != 2);
    for (int i = 0; i < n; ++i) {
        PrinterNode* p = shownAt(i);
        if (!p)
            continue;
        if (!hasStatusFeature(p)) {
            std::printf("Unable to register with server for status!\n");
            continue;
        }
        StatusNode* s = get_status_node(p);
        if (s) {
            std::string type = printServerTypeName(p->info->server_type);
            std::string st = lineStatus(s, "offline");
            if (colon)
                std::printf("%s:%s:%c:%s:%s\n", hostOf(p).c_str(), addressOf(p).c_str(),
                            portOf(p), type.c_str(), st.c_str());
            else
                std::printf("%s  %s   %c   %s  %s\n",
                            nameColumn(get_printer_host(p), 16).c_str(),
                            textColumn(addressOf(p), 15).c_str(), portOf(p),
                            textColumn(type, 14).c_str(), outsideColumn(st, 26).c_str());
        } else {
            std::printf("NO STATUS: %s\n", hostOf(p).c_str());
        }
    }
    std::fflush(stdout);
    endExchange(watched);
    return checkHostsGiven(n);
}

int listShort()
{
    int n = shownCount();
    if (!colon) {
        std::string printer = NLSString(msg::LDDPrinter), port = NLSString(msg::QVPort),
                    status = NLSString(msg::GENStatus);
        std::printf("%s  %s  %s\n", textColumn(printer, 16).c_str(), textColumn(port, 4).c_str(),
                    textColumn(status, 56).c_str());
        std::printf("%-16.16s  %-4.4s %56.56s\n", kDashes, kDashes, kDashes);
    }
    std::vector<PrinterNode*> watched = shownWithStatus(true);
    startExchange(watched, false);
    for (PrinterNode* p : watched)
        if (StatusNode* s = get_status_node(p)) {
            std::string st = lineStatus(s, "offline");
            if (colon)
                std::printf("%s:%c:%s\n", hostOf(p).c_str(), portOf(p), st.c_str());
            else
                std::printf("%s    %c   %s\n", nameColumn(get_printer_host(p), 16).c_str(),
                            portOf(p), st.c_str());
        }
    std::fflush(stdout);
    endExchange(watched);
    return checkHostsGiven(n);
}

int listIp()
{
    int n = shownCount();
    std::string printer = NLSString(msg::LDDPrinter), ip = NLSString(msg::QVIPAddress);
    std::printf("%s     %s\n", textColumn(printer, 35).c_str(), textColumn(ip, 15).c_str());
    std::printf("%35.35s     %15.15s\n", kDashes, kDashes);
    for (int i = 0; i < n; ++i) {
        PrinterNode* p = shownAt(i);
        if (!p)
            continue;
        if (colon)
            std::printf("%s:%s\n", hostOf(p).c_str(), addressOf(p).c_str());
        else
            std::printf("%s     %s\n", nameColumn(get_printer_host(p), 35).c_str(),
                        addressOf(p).c_str());
    }
    return checkHostsGiven(n);
}

int listFile()
{
    int n = shownCount();
    for (int i = 0; i < n; ++i) {
        PrinterNode* p = shownAt(i);
        if (!p || !p->info)
            continue;
        std::string type = fileListTypeName(p->info->server_type);
        if (type.empty()) {
            std::fflush(stdout);
            NLSShow(msg::VNTInvalidAdapter, MESSAGE_INFO, "IA", nullptr, hostOf(p),
                    NLSString(msg::GENUnknownAdapterType).c_str());
            continue;
        }
        std::printf(":%s:%s:%c:%s:\n", hostOf(p).c_str(), addressOf(p).c_str(), portOf(p),
                    type.c_str());
    }
    return checkHostsGiven(n);
}

int listPrinters()
{
    int n = shownCount();
    // Communities are shown to privileged users only.
    bool privileged = IsPrivileged() != 0;
    for (int i = 0; i < n; ++i) {
        PrinterNode* p = shownAt(i);
        if (!p || !p->info)
            continue;
        char dotted[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, get_printer_address(&p->info->address), dotted, sizeof dotted);
        // Each field as the host specifications of "-h" and "-F" read it;
        // a withheld community as the mask, which they read as none.
        std::string read = privileged ? HostSpecField(OutsideText(get_read_community(p)))
                                      : HostSpecMask();
        std::string write = privileged ? HostSpecField(OutsideText(get_write_community(p)))
                                       : HostSpecMask();
        // The port as a host specification names it: a raw one "#9100",
        // none "#none".
        std::string port = port_text(port_of(&p->info->address));
        std::printf("%s:%s:%s:%s:%s\n", dotted, port.c_str(), read.c_str(), write.c_str(),
                    HostSpecField(OutsideText(get_printer_name(p))).c_str());
    }
    return checkHostsGiven(n);
}

int listVerbose()
{
    int n = shownCount();
    std::string printer = NLSString(msg::LDDPrinter), port = NLSString(msg::QVPort),
                status = NLSString(msg::GENStatus), unknown = NLSString(msg::STAUnknownStatus);
    std::vector<PrinterNode*> watched = shownWithStatus(false);
    startExchange(watched, n == 1);
    for (PrinterNode* p : watched) {
        std::printf("%s\n", kRule);
        std::printf("%s%s\n", textColumn(printer, 45).c_str(), hostOf(p).c_str());
        std::printf("%s%c\n", textColumn(port, 45).c_str(), portOf(p));
        std::fflush(stdout);
        std::fprintf(stderr, "ADAPTER is %d\n", int(p->info->server_type));
        bool down = true;
        if (StatusNode* s = get_status_node(p)) {
            std::string st = lineStatus(s, "Offline");
            std::printf("%s%s\n", textColumn(status, 45).c_str(), st.c_str());
            down = status_severity(s) == -1 &&
                   std::strcmp(status_text(s).bytes(), status_text(nullptr).bytes()) == 0;
        } else {
            std::printf("%s%s\n", textColumn(status, 45).c_str(), unknown.c_str());
        }
        std::printf("\n");
        if (!down) {
            printTagGroup(p, 0);
            unsigned type = p->info->server_type;
            bool foreign = type == 5 || type == 6 || (type >= 11 && type <= 14);
            if (!foreign)
                for (int group : {4, 5, 6, 7, 2})
                    printTagGroup(p, group);
        }
        std::printf("%s\n\n", kRule);
        std::fflush(stdout);
    }
    endExchange(watched);
    return checkHostsGiven(n);
}

int listPrintServers()
{
    waitForShownPrinters();
    // Printers on view of which not one could be loaded: nothing to list.
    if (!shownPrintersLoaded()) {
        reportLoadFailure();
        return -1;
    }
    char* output = ParamListTake("lsvntprt_output_type");
    colon = output && std::strcmp(output, "colon") == 0 ? 1 : 0;
    std::free(output);
    char* display = ParamListTake("lsvntprt_display_type");
    std::string type = display ? display : "";
    std::free(display);
    int result;
    if (type == "short_list")
        result = listShort();
    else if (type == "verbose_list")
        result = listVerbose();
    else if (type == "ip_list")
        result = listIp();
    else if (type == "file_list")
        result = listFile();
    else if (type == "printer_list")
        result = listPrinters();
    else
        result = listLong();
    std::fflush(stdout);
    return result;
}
