// The connect step of the main program through the client library:
// register with the server, load the tag definitions, keep the version.
#include <arpa/inet.h>
#include <cstring>

#include "client/qvapi.h"
#include "model/nodes.h"
#include "program/server_host.h"
#include "runtime/display.h"
#include "runtime/nls.h"
#include "runtime/outside_text.h"
#include "runtime/program_exit.h"
#include "runtime/program_mode.h"
#include "runtime/startup_state.h"

namespace {
// Set only after registration succeeds; DisconnectFromServer reads it, so the exit hooks
// unregister only a client that actually registered.
bool registered = false;
}

void ConnectToServer(int* argc, char** argv)
{
    // ServerHost decides only once; null means no server (for example "-NS"), so nothing is
    // connected.
    HostRecord* host = ServerHost(argc, argv);
    if (host == nullptr)
        return;
    // Stays empty when the record carries no address; this dotted IPv4 form, not the name, is what
    // registration uses.
    char dotted[INET_ADDRSTRLEN] = "";
    if (host->h_addr_list != nullptr && host->h_addr_list[0] != nullptr)
        inet_ntop(AF_INET, host->h_addr_list[0], dotted, sizeof dotted);
    // The name service's name, as every message shows outside text.
    ShownForm name =
        (host->h_name.bytes() ? OutsideText(host->h_name) : OutsideText(dotted)).terminal();
    NLSShow(msg::GENConnecting, MESSAGE_INFO, "C", nullptr, ProgramName(), name);
    bool splash = NoGui == 0 && NoSplash == 0;
    if (splash)
        ShowSplash();
    OutsideRef version = nullptr;
    if (qv_register_client(dotted, ClientRegisterFlag(), &version) != 1) {
        NLSShow(msg::GENNotConnected, MESSAGE_ERROR, "NC", nullptr, name);
        ProgramExit(-2);
    }
    // Set before loading the tag definitions, so that ProgramExit(-2) on a failed load still
    // unregisters through the exit hook.
    registered = true;
    if (qv_get_tag_definitions() != 1) {
        NLSShow(msg::GENNotConnected, MESSAGE_ERROR, "NC", nullptr, name);
        ProgramExit(-2);
    }
    SetServerVersion(version);
    if (splash)
        CloseSplash();
    NLSShow(msg::GENConnected, MESSAGE_INFO, "C", nullptr);
}

void DisconnectFromServer()
{
    if (registered) {
        // Cleared before unregistering, so a second call does nothing.
        registered = false;
        qv_unregister_client();
    }
}

void SetPacketSize(int size)
{
    // The 64 to 8192 range is checked by the caller before this call.
    qv_set_packet_size(size);
}
