// The kept sessions of status and panel registrations by printer address,
// so that an unregistration names the session it ends: that session counts
// as ending (no longer as a registration held) until the server's answer,
// or the end of the unregistration, ends it.
#include <string>
#include <unordered_map>

#include "client/codec.h"
#include "client/qv_internal.h"

namespace {

// Key: the registration's command byte, then the address in wire form.
std::unordered_map<std::string, uint16_t> byAddress;
// The key each session number was noted under (a number that serves a new
// registration drops its old key).
std::unordered_map<uint16_t, std::string> keyOf;

bool key_for(uint8_t command, const AdapterAddress* address, std::string* key)
{
    unsigned char wire[16];
    int n = qv_put_adapter(wire, address);
    if (n <= 0)
        return false;
    key->assign(1, char(command));
    key->append(reinterpret_cast<const char*>(wire), size_t(n));
    return true;
}

}  // namespace

void qv_note_registration(uint8_t command, const AdapterAddress* address)
{
    int cli = qv_last_sent_ident();
    std::string key;
    if (cli < 0 || !key_for(command, address, &key))
        return;
    auto old = keyOf.find(uint16_t(cli));
    if (old != keyOf.end()) {
        auto stale = byAddress.find(old->second);
        if (stale != byAddress.end() && stale->second == uint16_t(cli))
            byAddress.erase(stale);
    }
    byAddress[key] = uint16_t(cli);
    keyOf[uint16_t(cli)] = key;
}

void qv_note_unregistration(uint8_t command, const AdapterAddress* address)
{
    std::string key;
    if (!key_for(command, address, &key))
        return;
    auto it = byAddress.find(key);
    if (it == byAddress.end())
        return;
    uint16_t registration = it->second;
    byAddress.erase(it);
    keyOf.erase(registration);
    int request = qv_last_sent_ident();
    if (request >= 0)
        qv_mark_ending(registration, uint16_t(request));
}

void qv_forget_registrations()
{
    byAddress.clear();
    keyOf.clear();
}
