// Printer selection from the command line: the "-h" host list, the "-F"
// host file, the "-v" printer view file (full manager), the "-G" print
// server, and the "-D" preselection of the interactive list and change
// commands. They fill the printer lists of the data model.
#include "program/printer_selection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/navigation.h"
#include "model/node_values.h"
#include "model/printer_lists.h"
#include "model/printer_records.h"
#include "model/server_list.h"
#include "client/server_wait.h"
#include "model/view_files.h"
#include "runtime/caller_file.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/options.h"
#include "runtime/privilege.h"
#include "runtime/program_exit.h"
#include "runtime/startup_state.h"

namespace {

// The bound of a "-F" host file.
constexpr size_t kHostFileLimit = 1u << 20;

// The fields of one host specification, split by ParseHostSpec.
struct HostSpec {
    std::string host;  // host, with ":p" when a port was given
    char* read = nullptr;
    char* write = nullptr;
    char* name = nullptr;

    explicit HostSpec(const std::string& text)
    {
        std::string buffer = text;
        ParseHostSpec(&buffer[0], &read, &write, &name);
        host = buffer.c_str();
    }
    ~HostSpec()
    {
        std::free(read);
        std::free(write);
        std::free(name);
    }
    // The host's communities are masked: the line holds none.
    bool masked() const { return read == nullptr || write == nullptr; }
    HostSpec(const HostSpec&) = delete;
    HostSpec& operator=(const HostSpec&) = delete;
};

// Adds the printer of a host specification to the server. One whose
// communities are masked is not added: its own are not known, and the mask
// is none.
NodePtr* addSpecPrinter(const HostSpec& spec)
{
    if (spec.masked()) {
        std::string bare = spec.host.substr(0, spec.host.find(':'));
        NLSShow(msg::GENCommunitiesMasked, MESSAGE_INFO, "IA", nullptr,
                OutsideText(bare).terminal());
        return nullptr;
    }
    return addPrinter(spec.host.c_str(), spec.read, spec.write, spec.name);
}

// The host alone and its port character (0 after parse_port's message).
char hostAndPort(const std::string& host, std::string* bare)
{
    std::string copy = host;
    char port = parse_port(&copy[0]);
    *bare = copy.c_str();
    return port;
}

// A host the server does not have: message 302 for a user who may not add
// printers.
void unknownHost(const std::string& host, char port)
{
    NLSShow(msg::GENInvalidAdapter, MESSAGE_INFO, "", "", OutsideText(host).terminal(),
            ShownChar(port));
}

// The host alone and its port of any kind (false after a message): a
// record names a raw port "#9100" and none "#none".
bool hostAndAnyPort(const std::string& host, std::string* bare, PrinterPort* port)
{
    std::string copy = host;
    bool ok = parse_printer_port(&copy[0], port);
    *bare = copy.c_str();
    return ok;
}

// The row of the printer of a host specification: one known already, or
// the server's own. A printer the server does not have is added to it,
// by a privileged user only. Null while a printer is being added and after
// a message.
NodePtr* selectPrinter(const HostSpec& spec)
{
    std::string bare;
    PrinterPort port;
    if (!hostAndAnyPort(spec.host, &bare, &port))
        return nullptr;
    HostRecord* host = nullptr;
    NodePtr* row = findPrinterByHostPort(bare.c_str(), port, &host, allPrinters());
    if (row == nullptr && host != nullptr)
        row = serverPrinterRow(host, port);
    bool resolved = host != nullptr;
    free_host_record(host);
    // An unknown host name has had its message.
    if (row != nullptr || !resolved)
        return row;
    if (!IsPrivileged()) {
        unknownHost(bare, port_message_char(port));
        return nullptr;
    }
    return addSpecPrinter(spec);
}

// One host of a host list: shown when the server has it (message 230 when
// it is shown twice), or added to the server first.
void takeHost(const std::string& text)
{
    HostSpec spec(text);
    NodePtr* row = selectPrinter(spec);
    if (row == nullptr)
        return;
    std::string bare;
    PrinterPort port;
    hostAndAnyPort(spec.host, &bare, &port);
    if (findPrinterByHostPort(bare.c_str(), port, nullptr, shownPrinters()) != nullptr)
        NLSShow(msg::GENCantAddSecondTime, MESSAGE_INFO, "CAST", nullptr,
                OutsideText(bare).terminal(), ShownChar(port_message_char(port)));
    else
        append_node_list(shownPrinters(), row);
}

// Waits for the replies of the printers asked for (bounded).
void waitForAnswer()
{
    setRequestDone(0);
    pumpUntil([] { return requestDone() != 0; }, kReplyWaitSeconds);
}

bool setField(const char* tag, const char* value)
{
    return setNodeValue(currentPathNode(), tag, value) != nullptr;
}

// The printer of host and port among all printers, or null.
PrinterNode* knownPrinter(const std::string& host, char port)
{
    return printer_of(findPrinterByHost(host.c_str(), port, nullptr, allPrinters(), true));
}

// Asks for the printer of the host at the first of the ports the server
// has, or (privileged users) adds it to the server at the first port. The
// port asked for; 0 after a message.
char requestPrinter(const HostSpec& spec, const std::string& bare, const std::string& ports)
{
    HostRecord* host = create_host_record(bare.c_str());
    if (host == nullptr) {
        NLSShow(msg::GENInvalidAdapter, MESSAGE_INFO, "", "", OutsideText(bare).terminal(),
                ShownChar(ports[0]));
        return 0;
    }
    char found = 0;
    for (char port : ports)
        if (!found && serverPrinterRow(host, port) != nullptr)
            found = port;
    free_host_record(host);
    if (found)
        return found;
    if (!IsPrivileged()) {
        unknownHost(bare, ports[0]);
        return 0;
    }
    addSpecPrinter(spec);
    return spec.masked() ? 0 : ports[0];
}

// Writes the printer's number into the list field and goes on when taken.
void choosePrinter(const char* field, PrinterNode* printer)
{
    std::string number = std::to_string(printer->number);
    if (setField(field, number.c_str()))
        doNext();
}

}  // namespace

void TakeHostList(int* argc, char** argv, int from_list)
{
    if (from_list) {
        for (int i = 0; i < *argc; ++i)
            takeHost(argv[i]);
        return;
    }
    int at = FindFlag(argc, argv, "-h");
    if (at < 0)
        return;
    // A host joined to the flag ("-hlab7") is the first host of the list.
    if (argv[at][2] != '\0')
        takeHost(argv[at] + 2);
    // No host name begins with "-": the list ends at the next option, which
    // is left for the option interpreter.
    int end = at + 1;
    while (end < *argc && argv[end][0] != '-')
        takeHost(argv[end++]);
    RemoveArgs(argc, argv, at, end - at);
}

void TakeDirectHost(int* argc, char** argv)
{
    char* value = TakeFlagValue(argc, argv, "-G");
    if (value == nullptr) {
        NLSPrint(msg::GENError);
        std::fflush(stdout);
        ProgramExit(-1);
    }
    std::string text = value;
    std::free(value);
    HostSpec spec(text);
    std::string bare;
    char port = hostAndPort(spec.host, &bare);
    HostRecord* resolved = nullptr;
    bool pending = port != 0 && findPrinterByHost(bare.c_str(), port, &resolved,
                                                  pendingPrinters(), true) != nullptr;
    if (port == 0 || resolved == nullptr) {
        // A bad port or an unknown host (message shown): nothing to manage.
        free_host_record(resolved);
        ProgramExit(-1);
    }
    NodeList* own = create_node_list(10);
    if (!pending) {
        NodePtr* row = findPrinterByHost(bare.c_str(), port, nullptr, allPrinters(), true);
        if (row == nullptr)
            row = serverPrinterRow(resolved, port);
        if (row != nullptr) {
            if (!list_holds(shownPrinters(), printer_of(row)))
                append_node_list(shownPrinters(), row);
            append_node_list(own, row);
        } else if (!IsPrivileged()) {
            // Adding a print server to the server is privileged.
            unknownHost(bare, port);
            free_host_record(resolved);
            free_node_list(own);
            ProgramExit(-1);
        } else if ((row = addSpecPrinter(spec))) {
            if (findPrinterByHost(bare.c_str(), port, nullptr, shownPrinters(), true)) {
                NLSShow(msg::GENCantAddSecondTime, MESSAGE_INFO, "CAST", nullptr,
                        OutsideText(bare).terminal(), ShownChar(port));
                free_host_record(resolved);
                ProgramExit(-1);
            }
            append_node_list(shownPrinters(), row);
            append_node_list(own, row);
        } else if (spec.masked()) {
            // Not added (its message is shown): nothing to manage.
            free_host_record(resolved);
            free_node_list(own);
            ProgramExit(-1);
        }
    }
    size_t colon = text.find(':');
    bool portGiven = colon != std::string::npos && colon + 1 < text.size() && text[colon + 1] != ':';
    setDirectHost(resolved, portGiven ? port : 0, text.c_str());
    // The one printer becomes the list of all printers; others known before
    // are not managed in this run.
    NodeList* old = allPrinters();
    for (int i = 0; old && i <= old->last; ++i)
        if (!list_holds(own, printer_of(old->items[i]))) {
            remove_printer_by_id(shownPrinters(), printer_of(old->items[i])->number);
            free_node_ptr(old->items[i], 0);
        }
    free_node_list(old);
    setAllPrinters(own);
}

int ReadViewFileOption(int* argc, char** argv, int header_only, char** server_name)
{
    // The server choice and the printer selection both read the view file;
    // one that could not be used has had its message once.
    static std::string unusable;
    char* value = PeekFlagValue(argc, argv, "-v");
    if (value == nullptr) {
        NLSPrint(msg::QVPrtViewListFlagNoArg);
        std::fflush(stdout);
        return 1;
    }
    if (!unusable.empty() && unusable == value) {
        std::free(value);
        return 1;
    }
    std::vector<std::string> addresses;
    std::string server;
    int ok = read_view_file(value, &addresses, &server, header_only);
    if (!ok)
        unusable = value;
    std::free(value);
    if (!ok)
        return 1;
    if (header_only) {
        if (server_name)
            *server_name = strdup(server.c_str());
        return 0;
    }
    for (const std::string& address : addresses)
        takeHost(address);
    return 0;
}

namespace {

// The longest line of a host file taken as a host specification: room for
// a record whose every field is written out, far beyond the bounds of its
// fields.
constexpr size_t kHostLineMax = 8192;

}  // namespace

void ReadHostFileOption(int* argc, char** argv)
{
    char* value = TakeFlagValue(argc, argv, "-F");
    if (value == nullptr)
        return;
    // Opened with the rights of the user who started the command.
    std::string text;
    SystemFile r = ReadCallerFile(value, kHostFileLimit, text);
    if (r == SYSTEM_FILE_REFUSED)
        ShowPathRefused(MESSAGE_INFO, "ANF");
    else if (r != SYSTEM_FILE_OK)
        NLSShow(msg::GENCouldNotOpenFile, MESSAGE_INFO, "ANF", nullptr,
                OutsideText(value).terminal());
    std::string name = value;
    std::free(value);
    if (r != SYSTEM_FILE_OK)
        return;
    // Each line whole, so that no part of one passes for a host of its own.
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        size_t stop = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(at, stop - at);
        at = stop + 1;
        if (line.size() > kHostLineMax) {
            NLSShow(msg::GENHostLineTooLong, MESSAGE_INFO, "ANF", nullptr, number,
                    OutsideText(name).terminal(), int(kHostLineMax));
            continue;
        }
        while (!line.empty() && std::strchr(" \t\r\n\f\v", line.back()))
            line.pop_back();
        if (!line.empty() && line.find('\0') == std::string::npos)
            takeHost(line);
    }
}

namespace {

// The argument that is exactly text, or -1.
int exactArgument(int argc, char** argv, const char* text)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && std::strcmp(argv[i], text) == 0)
            return i;
    return -1;
}

void takeSelectionFlags(int* argc, char** argv);

}  // namespace

void TakePrinterSelection(int* argc, char** argv)
{
    // "-FP" (the X panel layout) is no "-F" with the file "P": it is kept
    // out of the selection and left for the X front end.
    int panelFlag = exactArgument(*argc, argv, "-FP");
    char* kept = panelFlag >= 0 ? argv[panelFlag] : nullptr;
    if (kept != nullptr)
        RemoveArgs(argc, argv, panelFlag, 1);
    takeSelectionFlags(argc, argv);
    if (kept != nullptr) {
        argv[(*argc)++] = kept;
        argv[*argc] = nullptr;
    }
}

namespace {

void takeSelectionFlags(int* argc, char** argv)
{
    int fill = 1;
    if (FindFlag(argc, argv, "-v") >= 0 && RunningCommand().full_manager) {
        fill = ReadViewFileOption(argc, argv, 0, nullptr);
        ViewFileGiven = 1;
    } else if (FindFlag(argc, argv, "-h") >= 0) {
        TakeHostList(argc, argv, 0);
        fill = 0;
        if (RunningCommand().full_manager)
            HostListGiven = 1;
    } else if (FindFlag(argc, argv, "-F") >= 0) {
        ReadHostFileOption(argc, argv);
        fill = 0;
    }
    bool direct = FindFlag(argc, argv, "-G") >= 0;
    if (!direct && fill == 1) {
        NodeList* all = allPrinters();
        for (int i = 0; all && i <= all->last; ++i)
            append_node_list(shownPrinters(), all->items[i]);
    }
    if (direct)
        TakeDirectHost(argc, argv);
}

}  // namespace

void TakeInteractiveSelection(int* argc, char** argv)
{
    bool printers = FindFlag(argc, argv, "-p") >= 0;
    const char* kind = printers ? "printer" : "adapter";
    if (printers) {
        setField("adpt_or_pri_tag", kind);
        doNext();
        RemoveArgs(argc, argv, FindFlag(argc, argv, "-p"), 1);
    } else {
        int a = FindFlag(argc, argv, "-a");
        if (a >= 0)
            RemoveArgs(argc, argv, a, 1);
        setField("adpt_or_pri_tag", kind);
        doNext();
    }
    if (FindFlag(argc, argv, "-h") < 0)
        return;
    char* value = TakeFlagValue(argc, argv, "-h");
    if (value == nullptr)
        ProgramExit(-1);
    HostSpec spec(value);
    std::free(value);
    // A printer at the port given; a print server at any of its ports.
    std::string bare;
    std::string ports = "129";
    if (printers) {
        char port = hostAndPort(spec.host, &bare);
        if (port == 0)
            return;
        ports = std::string(1, port);
    } else {
        bare = spec.host.substr(0, spec.host.find(':'));
    }
    PrinterNode* printer = nullptr;
    for (char port : ports)
        if (!printer)
            printer = knownPrinter(bare, port);
    if (printer == nullptr) {
        // Not known yet: the server's printer, or one added to the server;
        // the list is built again once its entry is in.
        char port = requestPrinter(spec, bare, ports);
        if (port == 0)
            return;
        waitForAnswer();
        goBack();
        setField("adpt_or_pri_tag", kind);
        doNext();
        printer = knownPrinter(bare, port);
        if (printer == nullptr)
            return;
    }
    choosePrinter(printers ? "printer_host_list_tag" : "adapter_host_list_tag", printer);
}
