// Identification of one address: the chain of SNMP and NPA requests that
// decides whether a maker's print server, a JetDirect print server or the
// network adapter of a third-party printer answers there, and records every
// printer port found. The chain ends in exactly one probe end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The recording step (set by the program): address, port number, type index,
// model text.
using RecordHook = void (*)(const char* address, int port, int type, const char* model);
void set_record_hook(RecordHook hook);
// Called exactly once by every probe at its end (set by the probe loop).
using ProbeEndHook = void (*)();
void set_probe_end_hook(ProbeEndHook hook);
// "-i"/"-x": also list ports whose state is 1.
void set_keep_flagged_ports(bool keep);

// Result of starting a probe.
enum class ProbeStart {
    Started,       // the adapter request went out; the probe will end once
    Unreachable,   // it cannot be sent to the address (no route, refused):
                   // the address is done without an answer
    NotStarted,    // no session or no send for a local reason: try it again
};
// Sends the adapter request to the address.
ProbeStart start_probe(const char* address);
// Probes started and not yet ended (for tests).
int probes_in_flight();

// The rules of the chain, pure functions of the replies (for tests).
enum : int { MODEL_CLASS_UNKNOWN = 0xffff };
// The type index of an adapter identification value, or -1 for none.
int adapter_identification_type(const unsigned char* value, size_t length);
// The model class from the model-code reply (status, data); -1 ends the probe.
int model_class_of_reply(int status, const unsigned char* data, size_t length);
// The port-query request built from the port-table reply, and the number of
// kind-1 slots; false ends the probe.
bool build_port_request(const unsigned char* data, size_t length, std::string* request,
                        int* parallel_ports);
int npa_type_index(int model_class, int snmp_ports, int parallel_ports);
// The model text of a system description; -1 when it is no printer we know,
// else the type index (JetDirect: 5, its model comes from another variable).
int system_description_type(const std::string& descr, std::string* model);
std::string jetdirect_model(const std::string& status_id);
// Walks the port answers: calls record(port, text) for each port listed.
template <typename F>
void walk_port_reply(const unsigned char* d, size_t n, bool keep, F record);

template <typename F>
void walk_port_reply(const unsigned char* d, size_t n, bool keep, F record)
{
    size_t i = 1;
    while (i + 3 <= n) {
        unsigned group = d[i];
        size_t l1 = d[i + 2];
        i += 3;
        if (l1 == 0 || i + l1 > n)
            return;
        unsigned state = d[i];
        i += l1;
        if (i + 3 > n)
            return;
        size_t l2 = d[i + 2];
        i += 3;
        if (l2 > n - i)
            l2 = n - i;
        std::string text(reinterpret_cast<const char*>(d + i), l2);
        i += l2;
        if (keep && group != 0x11)
            state = 0;
        int port;
        if (group == 0x10 || group == 0x11 || group == 0x80 || group == 0x81)
            port = 1;
        else if (group == 0x82)
            port = 2;
        else if (group == 0x91)
            continue;
        else
            return;
        if (state == 1)
            continue;
        record(port, text);
    }
}
