// The print-server type lookup of the network device forms: "process_ip()"
// runs the discovery program in machine mode on the printer's host, reads
// back the print-server type (or asks the management server for it when the
// program works with one) and chooses the next page (port choice, network
// options, or the unknown-server question); "add_printer()" follows the port
// choice with the network options page, after the server has learnt the
// printer at that port.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/settings.h"
#include "engine/actions.h"
#include "engine/navigation.h"
#include "engine/next_functions.h"
#include "engine/pending.h"
#include "engine/server_link.h"
#include "engine/vstore.h"
#include "model/node_values.h"
#include "model/printer_callbacks.h"
#include "model/printer_lists.h"
#include "client/server_wait.h"
#include "model/nodes.h"
#include "model/validated_host.h"
#include "runtime/command_table.h"
#include "runtime/display.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/param_list.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/run_program.h"
#include "runtime/settings.h"

extern char** environ;

namespace {

// Longest wait for the discovery program. One host costs it at most its SNMP
// time-out with retries plus the NPA exchange; past this it is stopped and
// the type counts as unknown.
constexpr int kLookupLimitSeconds = 60;

// What the type index means for the next page.
enum class ServerKind { Unusable, MultiPort, SinglePort };

ServerKind kindOfType(int type)
{
    switch (type) {
    case 0:
    case 11:
    case 12:
    case 13:
    case 14: return ServerKind::Unusable;
    case 3:
    case 4:
    case 9:
    case 10:
    case 18:
    case 20: return ServerKind::MultiPort;
    default: return ServerKind::SinglePort;
    }
}

std::string transportType()
{
    StackView view;
    return formValue(stackTree(pathStack(), pathIndex(), view), "transport_type");
}

bool endOfJobTransport()
{
    return transportType() == "network_ejn";
}

const char* networkOptionsPage()
{
    return endOfJobTransport() ? "network_options_ejn" : "network_options";
}

void pushDevicePage(const char* name)
{
    NodePtr* copy = findChildCopy(deviceDefinitionRoot(), name);
    if (copy != nullptr)
        pushNode(copy);
}

std::string nodeValue(const char* tag)
{
    const char* value = getNodeValue(currentNode(), tag);
    return value != nullptr ? value : "";
}

// A private directory for the result file: only its owner can write it.
struct ResultFile {
    std::string dir;
    std::string path;

    bool make()
    {
        char dirTemplate[] = "/tmp/vntpstXXXXXX";
        if (mkdtemp(dirTemplate) == nullptr)
            return false;
        dir = dirTemplate;
        std::string fileTemplate = dir + "/typeXXXXXX";
        std::vector<char> name(fileTemplate.begin(), fileTemplate.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        close(fd);
        path = name.data();
        return true;
    }

    // Removes the file and whatever the discovery program left beside it.
    void remove()
    {
        if (dir.empty())
            return;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* entry = readdir(d)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                unlinkat(dirfd(d), entry->d_name, 0);
            }
            closedir(d);
        }
        rmdir(dir.c_str());
        dir.clear();
    }
};

// The environment of the discovery program: ours, with the communities in
// their variables (never on the argument vector).
std::vector<std::string> childEnvironment(const std::string& readCommunity,
                                          const std::string& writeCommunity)
{
    const std::string readVar = std::string(lanscout_defaults::kReadCommunityEnv) + "=";
    const std::string writeVar = std::string(lanscout_defaults::kWriteCommunityEnv) + "=";
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, readVar.c_str(), readVar.size()) != 0 &&
            std::strncmp(*e, writeVar.c_str(), writeVar.size()) != 0)
            env.emplace_back(*e);
    env.push_back(readVar + readCommunity);
    env.push_back(writeVar + writeCommunity);
    return env;
}

// Reads the type index of a finished run: one decimal number and a line end.
// An empty file (no print server answered) or any other content gives 0.
int readTypeIndex(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::fputs("Cann't open the file for reading\n", stderr);
        return 0;
    }
    char buffer[32];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return 0;
    buffer[n] = '\0';
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(buffer, &end, 10);
    if (end == buffer || errno != 0 || value < 0 || value > 255 ||
        (std::strcmp(end, "\n") != 0 && *end != '\0'))
        return 0;
    return int(value);
}

// Runs the discovery program in machine mode on host and returns the type
// index it found; every failure is reported and counts as 0 (unknown).
int lookUpServerType(const char* host)
{
    std::string readCommunity = nodeValue("read_net_host_comm");
    std::string writeCommunity = nodeValue("write_net_host_comm");
    if (readCommunity.empty())
        readCommunity = lanscout_defaults::kReadCommunity;
    if (writeCommunity.empty())
        writeCommunity = lanscout_defaults::kWriteCommunity;

    ResultFile result;
    if (!result.make()) {
        std::fputs("Cann't open the file for reading\n", stderr);
        result.remove();
        return 0;
    }

    const std::string program = std::string(runtime_defaults::kProductDir) + "/bin/lanscout";
    std::vector<const char*> argv = {program.c_str(), "-x"};
    argv.push_back("-h");
    argv.push_back(host);
    argv.push_back(result.path.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(readCommunity, writeCommunity);
    std::vector<const char*> envp;
    for (const std::string& e : env)
        envp.push_back(e.c_str());
    envp.push_back(nullptr);

    RunOptions options;
    options.null_input = true;
    options.environment = envp.data();
    options.time_limit = kLookupLimitSeconds;
    ShowContacting();
    RunResult run = RunProgram(argv.data(), options);
    CloseContacting();
    if (run.end == RunEnd::NotStarted)
        std::fputs("Cann't fork a child\n", stderr);
    else if (run.end == RunEnd::NotExecuted)
        std::fputs("Cann't exec lanscout\n", stderr);
    int type = run.succeeded() ? readTypeIndex(result.path) : 0;
    result.remove();
    return type;
}

// The port choice for a multi-port server; the last port is not offered for
// some servers and for the end-of-job transport.
void pushPortChoice(int type)
{
    NodePtr* copy = findChildCopy(deviceDefinitionRoot(), "veltor_ports");
    if (copy == nullptr)
        return;
    bool dropLast = type == 3 || type == 9 || endOfJobTransport();
    if (dropLast && copy->data != nullptr) {
        auto* list = static_cast<ListNode*>(copy->data);
        if (list->no_of_items > 0) {
            --list->no_of_items;
            free_list_item_texts(&list->items[list->no_of_items]);
            if (list->current >= list->no_of_items)
                list->current = 0;
            if (list->defaultItem >= list->no_of_items)
                list->defaultItem = 0;
        }
    }
    pushNode(copy);
}

// Asks the management server for the print-server type at the host and
// port (the server adds the print server when it does not know it yet); 0
// (unknown) when no answer comes.
int askServerForType(HostRecord* host, char port)
{
    if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
        return 0;
    uint32_t address;
    std::memcpy(&address, host->h_addr_list[0], 4);
    HostRecord* copy = create_host_record_from_address(host->h_name.bytes(), address);
    PrinterNode* queried = create_printer_node(copy, nextPrinterNumber(), (unsigned char)port);
    if (queried == nullptr) {
        free_host_record(copy);
        return 0;
    }
    // The communities of the form go with the add the server may need.
    std::string readCommunity = nodeValue("read_net_host_comm");
    std::string writeCommunity = nodeValue("write_net_host_comm");
    queried->info->read_community =
        strdup(readCommunity.empty() ? runtime_defaults::kDefaultCommunity : readCommunity.c_str());
    queried->info->write_community = strdup(
        writeCommunity.empty() ? runtime_defaults::kDefaultCommunity : writeCommunity.c_str());
    setQueriedPrinter(queried);
    setReplyArrived(0);
    setAdapterType(-1);
    qv_get_printer_entry(&queried->info->address, adapterTypeCallback, intptr_t(queried->number));
    pumpUntil([] { return replyArrived() != 0; }, kReplyWaitSeconds);
    int type = adapterType();
    setQueriedPrinter(nullptr);
    return type < 0 ? 0 : type;
}

bool withServer()
{
    return DecidedServerHost() != nullptr && !RunsServerless();
}

// True while the forms of a saved device are replayed to list or change it:
// the walk runs as the make operation, its checks as the real one.
bool replayingSavedDevice()
{
    int op = validatorOperation();
    return CommandDoes(op, OBJECT_DEVICE, VERB_LIST) || CommandDoes(op, OBJECT_DEVICE, VERB_CHANGE);
}

// A saved device that names a port of its print server: its replay needs
// the port choice even when the server does not say what it is.
bool savedDeviceHasPort()
{
    const ParamEntry* port = ParamListFind("veltor_ports");
    return port != nullptr && port->value != nullptr && port->value[0] != '\0';
}

}  // namespace

void process_ip()
{
    const char* optionsPage = networkOptionsPage();
    HostRecord* host = validatedHost();
    HostRecord* own = nullptr;
    if (host == nullptr) {
        own = create_host_record(nodeValue("network_host").c_str());
        host = own;
    }
    std::string name = host_record_name_bytes(host);

    int type = 0;
    if (withServer())
        type = askServerForType(host, '1');
    else if (!name.empty())
        type = lookUpServerType(name.c_str());
    if (own != nullptr)
        free_host_record(own);

    ServerKind kind = kindOfType(type);
    // A print server that is off (or unknown) must not cost a saved device
    // its port when the device is listed or changed.
    if (kind == ServerKind::Unusable && replayingSavedDevice() && savedDeviceHasPort())
        kind = ServerKind::MultiPort;
    switch (kind) {
    case ServerKind::Unusable:
        // The replay of a saved device takes the hidden question as Yes, so
        // a print server that is off does not hide the device.
        if (GetDisplayMode() == DISPLAY_STDERR && !replayingSavedDevice()) {
            // A command cannot answer the question: it says why and fails.
            NLSFPrint(stderr, msg::VNTUnknownAdapter, OutsideText(name).terminal());
            ProgramExit(-1);
        }
        NLSShow(msg::VNTUnknownAdapter, MESSAGE_QUESTION, "UA", optionsPage,
                OutsideText(name).terminal());
        break;
    case ServerKind::MultiPort: pushPortChoice(type); break;
    case ServerKind::SinglePort: pushDevicePage(optionsPage); break;
    }
}

void add_printer()
{
    std::string port = nodeValue("veltor_ports");
    // The server learns the printer at a further port of a multi-port
    // server before the options page.
    if (withServer() && !port.empty() && port[0] != '1')
        askServerForType(validatedHost(), port[0]);
    pushDevicePage(networkOptionsPage());
}
