// ServerHost: "-NS", "-v" (full manager), "-S", or the server host file
// (localhost without one); the version texts the server returns at registration.
#include "program/server_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "model/nodes.h"
#include "program/printer_selection.h"
#include "runtime/command_table.h"
#include "runtime/nls.h"
#include "runtime/options.h"
#include "runtime/program_exit.h"
#include "runtime/server_host_file.h"
#include "runtime/settings.h"
#include "runtime/system_files.h"

int ServerlessMode = 0;

namespace {
HostRecord* serverRecord = nullptr;
bool decided = false;
const char* serverVersion = nullptr;
char* serverInternalVersion = nullptr;

// The host the server host file names, "localhost" without the file; a
// file that names none, cannot be read or is refused by the rule for system
// files is said and ends the program.
std::string host_from_file()
{
    std::string host;
    ServerHostFile how = ReadServerHostFile(host);
    switch (how) {
    case ServerHostFile::Found:
        return host;
    case ServerHostFile::NoFile:
        return "localhost";
    case ServerHostFile::Refused:
        ShowPathRefused(MESSAGE_ERROR, "SU");
        break;
    case ServerHostFile::NoServer:
    case ServerHostFile::Failed:
        ShowMessage(ServerHostFileFault(how).c_str(), MESSAGE_ERROR, "SU", nullptr);
        break;
    }
    ProgramExit(-2);
}
}  // namespace

bool WantsServer(int* argc, char** argv)
{
    if (RunningCommand().needs_server)
        return true;
    if (FindFlag(argc, argv, "-NS") >= 0)
        return false;
    if (FindFlag(argc, argv, "-S") >= 0)
        return true;
    return access(runtime_defaults::kServerHostFile, F_OK) == 0;
}

HostRecord* ServerHost(int* argc, char** argv)
{
    if (argc == nullptr || argv == nullptr || decided)
        return serverRecord;
    decided = true;
    std::string host;
    bool have = false;
    if (!RunningCommand().full_manager) {
        if (FindFlag(argc, argv, "-NS") >= 0) {
            std::free(TakeFlagValue(argc, argv, "-NS"));
            return nullptr;
        }
    } else if (FindFlag(argc, argv, "-v") >= 0) {
        char* name = nullptr;
        if (ReadViewFileOption(argc, argv, 1, &name) == 0 && name != nullptr) {
            host = name;
            have = true;
        }
        std::free(name);
    }
    if (!have) {
        bool given = FindFlag(argc, argv, "-S") >= 0;
        char* value = TakeFlagValue(argc, argv, "-S");
        if (given && value == nullptr) {
            NLSShow(msg::GENSFlagArgument, MESSAGE_ERROR, "SFA", nullptr);
            ProgramExit(-2);
        }
        if (value != nullptr) {
            host = value;
            std::free(value);
        } else {
            host = host_from_file();
        }
    }
    HostRecord* record = create_host_record(host.c_str());
    if (record == nullptr) {
        NLSShow(msg::GENServerUnknown, MESSAGE_ERROR, "SU", nullptr);
        ProgramExit(-2);
    }
    serverRecord = record;
    return serverRecord;
}

unsigned char ClientRegisterFlag()
{
    return 0;
}

// The version texts are copies: the library owns the text it returned.
void SetServerVersion(OutsideRef version)
{
    const char* text = version.bytes();
    if (text == nullptr)
        return;
    const char* nl = std::strchr(text, '\n');
    std::free(serverInternalVersion);
    std::free(const_cast<char*>(serverVersion));
    serverVersion = nl ? strndup(text, (size_t)(nl - text)) : strdup(text);
    serverInternalVersion = strdup(nl ? nl + 1 : "No Internal Version Available.");
}

OutsideRef GetServerVersion()
{
    return serverVersion;
}

OutsideRef GetServerInternalVersion()
{
    return serverInternalVersion;
}
