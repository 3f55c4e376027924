// The probe chain: adapter, printer-name, system, JetDirect and NPA steps.
#include "discovery/identify.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "discovery/npa_client.h"
#include "discovery/settings.h"
#include "discovery/snmp_glue.h"
#include "discovery/trace.h"
#include "discovery/type_table.h"

namespace {

// Null hooks are simply not called.
RecordHook record_hook = nullptr;
ProbeEndHook probe_end_hook = nullptr;
bool keep_flagged = false;

// Asked for together in a probe's first request; adapter_step reads the first reply value as the
// port count and the second as the identification.
const char* const kAdapterVars[] = {
    ".iso.org.dod.internet.private.enterprises.vantrel.adapter.vnthdwr.vnthdwrNumPorts.0",
    ".iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.14.0",
    ".iso.org.dod.internet.private.enterprises.vantrel.adapter.opsys.opsysCardEC.0",
};
const char* const kSysDescr = ".iso.org.dod.internet.mgmt.mib-2.system.sysDescr.0";
const char* const kJetDirect =
    ".iso.org.dod.internet.private.enterprises.hp.nm.hp_system.net_peripheral.net_printer."
    "generalDeviceStatus.gdStatusId.0";
const char* const kPrinterName =
    ".iso.org.dod.internet.private.enterprises.vantrel.printer.prtgen.prtgenInfoTable."
    "prtgenInfoEntry.prtgenPrinterName.1";

constexpr uint8_t kInaPort = 0x29;
constexpr uint8_t kSessionFlags = 0x01;
constexpr uint8_t kCommand = 0xE0;
constexpr uint8_t kSubcommand = 0xD7;

// The NPA probe record of a probe on the NPA path.
struct NpaProbe {
    sockaddr_in server;
    int snmp_ports;
    int model_class;
    // Value-initialised by make_unique, so every slot starts at zero; only slots[1], the kind-1
    // count from build_port_request, is set afterwards.
    int slots[3];   // port slots of kind 0, 1, 2
};

// One probe: the address and, on the NPA path, the NPA probe record.
struct Probe {
    unsigned long long id;
    char address[16];
    std::unique_ptr<NpaProbe> npa;
};

// Every probe in flight, by id: the one owner of the probe records. The
// requests of the SNMP library and the NPA client carry the id, never the
// record, so a callback for a probe that has ended finds nothing.
std::map<unsigned long long, std::unique_ptr<Probe>> probes;
// Ids start at 1 and are never reused, so a late callback cannot reach a newer probe.
unsigned long long last_probe_id = 0;

Probe* find_probe(unsigned long long id)
{
    auto it = probes.find(id);
    return it == probes.end() ? nullptr : it->second.get();
}

Probe* npa_probe_of(const NpaSession* s)
{
    // send_npa stores the probe id in user_data.
    return find_probe(reinterpret_cast<uintptr_t>(s->user_data));
}

// The one end of a probe: its record goes and the probe loop learns of it.
void end_probe(Probe* p)
{
    // erase returns 0 for a probe that has already ended, so the end hook runs once per probe; p
    // must not be used after this call.
    if (p == nullptr)
        return;
    unsigned long long id = p->id;
    if (probes.erase(id) == 0)
        return;
    if (probe_end_hook != nullptr)
        probe_end_hook();
}

void record(const char* address, int port, int type, const std::string& model)
{
    if (record_hook != nullptr)
        record_hook(address, port, type, model.c_str());
}

// The SNMP port count: an integer value, or the value's bytes read as a
// big-endian number when the agent sent another type.
int snmp_value_integer(const netsnmp_variable_list* v)
{
    switch (v->type) {
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
        return v->val.integer != nullptr ? static_cast<int>(*v->val.integer) : 0;
    default: {
        long n = 0;
        // The bytes are read as unsigned values, at most sizeof(int) of them: 0x00 0x02 gives 2.
        for (size_t i = 0; i < v->val_len && i < sizeof(int) && v->val.string != nullptr; ++i)
            n = n << 8 | v->val.string[i];
        return static_cast<int>(n);
    }
    }
}

bool printer_name_step(int status, netsnmp_session* ss, netsnmp_variable_list* vars,
                       SnmpRequest* req);
bool system_step(int status, netsnmp_session* ss, netsnmp_variable_list* vars,
                 SnmpRequest* req);
bool jetdirect_step(int status, netsnmp_session* ss, netsnmp_variable_list* vars,
                    SnmpRequest* req);
void npa_step(Probe* p, int snmp_ports);

// Sends a later request of the chain on the same session; when it cannot be
// sent, the step's callback runs with status -1 (which ends the probe).
bool next_request(netsnmp_session* ss, const char* name, SnmpProbeCallback cb, int arg,
                  Probe* p)
{
    // Returns true only when the request went out; every step returns that result as its own.
    if (snmp_glue_get(ss, &name, 1, cb, arg, p->id, false) == SnmpSend::Sent)
        return true;
    SnmpRequest req{cb, arg, p->id, true};
    cb(-1, ss, nullptr, &req);
    return false;
}

bool adapter_step(int status, netsnmp_session* ss, netsnmp_variable_list* vars,
                  SnmpRequest* req)
{
    Probe* p = find_probe(req->probe);
    if (p == nullptr)
        return false;
    // An agent without these variables is tried next with the system description.
    if (status == SNMP_ERR_NOSUCHNAME)
        return next_request(ss, kSysDescr, system_step, 0, p);
    if (status != 0 || vars == nullptr || vars->val_len < 1) {
        end_probe(p);
        return false;
    }
    int ports = snmp_value_integer(vars);
    netsnmp_variable_list* id = vars->next_variable;
    if (id == nullptr || id->val_len < 1 || id->val.string == nullptr) {
        end_probe(p);
        return false;
    }
    int type = adapter_identification_type(id->val.string, id->val_len);
    // A known adapter continues with the printer-name request, carrying its type in the request
    // argument.
    if (type >= 0)
        return next_request(ss, kPrinterName, printer_name_step, type, p);
    // Any other identification goes on through the NPA path with the SNMP port count, so the probe
    // is not ended here.
    npa_step(p, ports);
    return false;
}

bool printer_name_step(int status, netsnmp_session*, netsnmp_variable_list* vars,
                       SnmpRequest* req)
{
    Probe* p = find_probe(req->probe);
    if (p == nullptr)
        return false;
    // Records port 1 with the type from the adapter step; a failed reply records nothing, and the
    // probe ends either way.
    if (status == 0 && vars != nullptr)
        record(p->address, 1, req->argument, snmp_value_text(vars));
    end_probe(p);
    return false;
}

bool system_step(int status, netsnmp_session* ss, netsnmp_variable_list* vars,
                 SnmpRequest* req)
{
    Probe* p = find_probe(req->probe);
    if (p == nullptr)
        return false;
    if (status != 0 || vars == nullptr) {
        end_probe(p);
        return false;
    }
    std::string model;
    int type = system_description_type(snmp_value_text(vars), &model);
    // A JetDirect needs one more request to learn its model.
    if (type == PS_JETDIRECT)
        return next_request(ss, kJetDirect, jetdirect_step, 0, p);
    if (type >= 0)
        record(p->address, 1, type, model);
    end_probe(p);
    return false;
}

bool jetdirect_step(int status, netsnmp_session*, netsnmp_variable_list* vars,
                    SnmpRequest* req)
{
    Probe* p = find_probe(req->probe);
    if (p == nullptr)
        return false;
    if (status == 0 && vars != nullptr)
        record(p->address, 1, PS_JETDIRECT, jetdirect_model(snmp_value_text(vars)));
    end_probe(p);
    return false;
}

// ---- NPA path ---------------------------------------------------------------

void send_npa(Probe* p, const std::string& data, NpaCallback cb)
{
    // The probe id rides in user_data, so a reply finds its probe through the map.
    npa_send(p->npa->server, kInaPort, kSessionFlags, kCommand, kSubcommand,
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), 1, cb,
             reinterpret_cast<void*>(static_cast<uintptr_t>(p->id)));
}

bool ends_probe(int status, bool data_error_too)
{
    // data_error_too decides whether NPA_DATA_ERROR ends the probe; the model-code reply passes
    // false, letting model_class_of_reply read such a reply.
    return status == NPA_CMD_REJECTED || status == NPA_CMD_ERROR || status == NPA_TIMEOUT ||
           status == NPA_CONNECT_TIMEOUT || (data_error_too && status == NPA_DATA_ERROR);
}

void port_reply(NpaSession* s)
{
    Probe* p = npa_probe_of(s);
    if (p == nullptr)
        return;
    if (ends_probe(s->status, true)) {
        end_probe(p);
        return;
    }
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    // The type comes from the model class, the SNMP port count and the kind-1 slot count; each
    // port that walk_port_reply reports becomes a record of that type.
    int type = npa_type_index(p->npa->model_class, p->npa->snmp_ports, p->npa->slots[1]);
    walk_port_reply(d, n, keep_flagged,
                    [&](int port, const std::string& text) { record(p->address, port, type, text); });
    end_probe(p);
}

void port_table_reply(NpaSession* s)
{
    Probe* p = npa_probe_of(s);
    if (p == nullptr)
        return;
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    std::string request;
    int parallel = 0;
    if (ends_probe(s->status, true) || !build_port_request(d, n, &request, &parallel)) {
        end_probe(p);
        return;
    }
    // Kept for npa_type_index in port_reply.
    p->npa->slots[1] = parallel;
    send_npa(p, request, port_reply);
}

void model_code_reply(NpaSession* s)
{
    Probe* p = npa_probe_of(s);
    if (p == nullptr)
        return;
    size_t n;
    const unsigned char* d = npa_reply_data(s, &n);
    // cls is -1 when the reply ended the probe or cannot be read.
    int cls = ends_probe(s->status, false) ? -1 : model_class_of_reply(s->status, d, n);
    if (cls < 0) {
        end_probe(p);
        return;
    }
    p->npa->model_class = cls;
    send_npa(p, std::string("\x00\x06\x0c", 3), port_table_reply);
}

void npa_step(Probe* p, int snmp_ports)
{
    in_addr in{};
    // The probe address must be a dotted IPv4 address.
    if (inet_pton(AF_INET, p->address, &in) != 1) {
        end_probe(p);
        return;
    }
    p->npa = std::make_unique<NpaProbe>();
    p->npa->server.sin_family = AF_INET;
    p->npa->server.sin_port = htons(lanscout_defaults::kNpaPort);
    p->npa->server.sin_addr = in;
    p->npa->snmp_ports = snmp_ports;
    p->npa->model_class = MODEL_CLASS_UNKNOWN;
    // The NPA chain runs model code, then port table, then ports.
    send_npa(p, std::string("\x00\x06\x15", 3), model_code_reply);
}

}  // namespace

void set_record_hook(RecordHook hook)
{
    record_hook = hook;
}

void set_probe_end_hook(ProbeEndHook hook)
{
    probe_end_hook = hook;
}

void set_keep_flagged_ports(bool keep)
{
    keep_flagged = keep;
}

ProbeStart start_probe(const char* address)
{
    netsnmp_session* ss = snmp_glue_open(address);
    if (ss == nullptr)
        return ProbeStart::NotStarted;
    // The probe is taken from the map, so that it is the one the map holds.
    Probe* p = probes.emplace(++last_probe_id, std::make_unique<Probe>()).first->second.get();
    p->id = last_probe_id;
    std::snprintf(p->address, sizeof p->address, "%s", address);
    // The id exists before the send, so a callback always finds the probe.
    SnmpSend sent = snmp_glue_get(ss, kAdapterVars, 3, adapter_step, 0, p->id, true);
    if (sent == SnmpSend::Sent)
        return ProbeStart::Started;
    unsigned long long id = p->id;
    // A probe that never started is removed directly rather than through end_probe, so the end
    // hook is not called for it.
    probes.erase(id);
    snmp_glue_close_later(ss);
    return sent == SnmpSend::Unreachable ? ProbeStart::Unreachable : ProbeStart::NotStarted;
}

int probes_in_flight()
{
    // Probes started and not yet ended.
    return static_cast<int>(probes.size());
}

int adapter_identification_type(const unsigned char* value, size_t length)
{
    // The model number as 16-bit little-endian characters, without the last
    // zero byte.
    std::string wide;
    // Each character of the model text becomes itself followed by a zero byte: "AB" gives 'A', 0,
    // 'B', 0, and pop_back then drops the last zero; the result is searched anywhere in the value.
    for (const char* m = lanscout_defaults::kModelQ9700; *m != '\0'; ++m) {
        wide += *m;
        wide += '\0';
    }
    wide.pop_back();
    std::string v(reinterpret_cast<const char*>(value), length);
    if (v.find(wide) != std::string::npos)
        return PS_VANTREL_Q9700K;
    // The other identifications must match the whole value.
    if (v == lanscout_defaults::kIdHalvern)
        return PS_HALVERN;
    if (v == lanscout_defaults::kIdHalvernJQ)
        return PS_HALVERN_JQ;
    return -1;
}

int model_class_of_reply(int status, const unsigned char* d, size_t n)
{
    // A 4-byte reply, or a data-error reply longer than 3 bytes, whose fourth byte is 4 means an
    // unknown model class.
    if ((status == NPA_DATA_ERROR && n > 3 && d[3] == 4) || (n == 4 && d[3] == 4))
        return MODEL_CLASS_UNKNOWN;
    if (n < 6)
        return -1;
    // The code is big-endian in bytes 4 and 5: 0x01, 0x05 gives 0x105 and class 22; a code not
    // listed gives class 0, which lets the probe go on.
    unsigned m = unsigned(d[4]) << 8 | d[5];
    if (m == 0) return 7;
    if (m == 1) return 16;
    if (m == 2) return 15;
    if (m == 0x80 || m == 0x81) return 9;
    if (m == 0x82) return 2;
    if (m == 0x83) return 1;
    if (m == 0x100) return 21;
    if (m >= 0x101 && m <= 0x17f) return 22;
    return 0;
}

bool build_port_request(const unsigned char* d, size_t n, std::string* request,
                        int* parallel_ports)
{
    // The reply needs a 4-byte header and eight 2-byte slots, the kind byte first in each slot.
    if (n < 4 + 16)
        return false;
    // The request begins with a zero byte; kind 1 adds a group for each of its first two slots,
    // kind 0 one group for its first slot only, and kind 2 one per slot. Three kind-1 slots give
    // groups 0x81 and 0x82 and a parallel count of 3.
    std::string r(1, '\0');
    int count[3] = {0, 0, 0};
    for (int slot = 0; slot < 8; ++slot) {
        unsigned kind = d[4 + 2 * slot];
        if (kind == 0xFF)
            continue;
        if (kind == 1) {
            ++count[1];
            if (count[1] <= 2) {
                char g = static_cast<char>(0x80 + count[1]);
                r += {g, 2, g, 1};
            }
        } else if (kind == 0) {
            if (++count[0] == 1)
                r += {char(0x91), 2, char(0x91), 1};
        } else if (kind == 2) {
            ++count[2];
            r += {0x10, 3, 0x10, 2};
        } else {
            // Any kind other than 0, 1, 2 and 0xFF fails the whole request.
            return false;
        }
    }
    *request = r;
    *parallel_ports = count[1];
    return true;
}

int npa_type_index(int cls, int n, int p)
{
    // With an unknown class only the SNMP port count n decides; otherwise the class and the
    // parallel count p decide too: class 2 with n 1 and p 1 gives PS_HALVERN_W73XX.
    if (cls == MODEL_CLASS_UNKNOWN) {
        if (n == 1 || n == 2) return PS_HALVERN_JQE;
        if (n == 3) return PS_HALVERN_JQE_TOLM;
        return PS_UNKNOWN;
    }
    if (n == 2)
        return PS_HALVERN_VEXA;
    if (n == 3) {
        if (cls == 2) return PS_HALVERN_W73XX_3PORT;
        if (cls == 1) return PS_HALVERN_W71XX_3PORT;
        if (cls == 9) return PS_HALVERN_VEXA3;
        return PS_UNKNOWN;
    }
    // For these classes, with one port and no parallel slot, the class number itself is the type.
    if (n == 1 && p == 0 && (cls == 7 || cls == 15 || cls == 16 || cls == 21 || cls == 22))
        return cls;
    if (n == 1 && p >= 1) {
        if (cls == 2) return PS_HALVERN_W73XX;
        if (cls == 1) return PS_HALVERN_W71XX;
        if (cls == 8 || cls == 9) return PS_HALVERN_VEXA1;
    }
    return PS_UNKNOWN;
}

int system_description_type(const std::string& d, std::string* model)
{
    auto has = [&](const char* s) { return d.find(s) != std::string::npos; };
    // Checked before all others, and model is left unset for it.
    if (has("JETDIRECT"))
        return PS_JETDIRECT;
    *model = d;
    if (has("Xerox") && has("DocuPrint"))
        return PS_XEROX_INA;
    if (has("KYOCERA") || has("Kyocera"))
        return PS_KYOCERA_INA;
    if (has("DVC"))
        return ((has("Network") && has("Printer")) || has("Lumaset")) ? PS_DVC_INA : -1;
    if (has("Tektronix") && has("Phaser")) {
        // The model is cut at the first comma after "Phaser": "Tektronix Phaser 850, rev 2" gives
        // "Tektronix Phaser 850".
        size_t comma = d.find(',', d.find("Phaser"));
        if (comma != std::string::npos)
            model->resize(comma);
        return PS_TEKTRONIX_INA;
    }
    return -1;
}

std::string jetdirect_model(const std::string& s)
{
    // Returns the text after "MODEL:" up to the next ';', or to the end when there is none:
    // "MFG:X;MODEL:Y Z;CMD:W" gives "Y Z".
    size_t at = s.find("MODEL:");
    if (at == std::string::npos)
        return "Unknown Printer";
    at += 6;
    size_t end = s.find(';', at);
    return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
}
