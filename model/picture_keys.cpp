// Picture keys of the printer picture: configuration keys, the tray pieces
// of status keys and the place prefixes of stacked pieces.
#include "model/picture_keys.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int LEGAL_PAPER = 7;

int inputCount(const PrinterConfig* config)
{
    if (!config || !config->inputs)
        return 0;
    // Counts are capped at CONFIG_MAX_INPUTS so that callers never index past the fixed items
    // array, whatever count the record claims.
    return config->inputs->count < CONFIG_MAX_INPUTS ? config->inputs->count : CONFIG_MAX_INPUTS;
}

int outputCount(const PrinterConfig* config)
{
    if (!config || !config->outputs)
        return 0;
    return config->outputs->count < CONFIG_MAX_OUTPUTS ? config->outputs->count
                                                       : CONFIG_MAX_OUTPUTS;
}

const ConfigInput* input(const PrinterConfig* config, int i)
{
    // There is no check here. Callers only pass i below inputCount, which is nonzero only when
    // config and its input list exist.
    return config->inputs->items[i];
}

int legalFlag(const ConfigInput* tray)
{
    return tray_media_size(tray) == LEGAL_PAPER ? 1 : 0;
}

// Appends, for the trays of kind Tray by tray number 1 to T, what part gives.
template <typename Part>
void forTraysByNumber(const PrinterConfig* config, std::string& key, Part part)
{
    int t = inputCount(config);
    // The outer loop over numbers and the inner loop over list order put trays in number order. A
    // tray numbered 0 or above T is never appended. For example, trays numbered 2 and 1 with
    // capacities 500 and 250 give the S key "S12502500".
    for (int n = 1; n <= t; ++n)
        for (int i = 0; i < t; ++i) {
            const ConfigInput* tray = input(config, i);
            if (tray && tray_kind(tray) == TrayKind::Tray && tray_number(tray) == n)
                key += part(tray);
        }
}

// Reads the decimal digits at p (at most up to MAX_STACKED_PLACE + 1);
// false when there are none. end is set after the digits.
bool readPlace(const char* p, int* value, const char** end)
{
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    long n = 0;
    // Once n passes MAX_STACKED_PLACE, further digits are skipped without being added, so long
    // digit runs cannot overflow. For "1000", n goes 1, 10, 100, 1000 and the value saturates to
    // 256.
    while (isdigit(static_cast<unsigned char>(*p))) {
        if (n <= MAX_STACKED_PLACE)
            n = n * 10 + (*p - '0');
        ++p;
    }
    *value = n > MAX_STACKED_PLACE ? MAX_STACKED_PLACE + 1 : int(n);
    *end = p;
    return true;
}

}  // namespace

TrayKind tray_kind(const ConfigInput* tray)
{
    // The first byte is cast straight to the enum, so bytes above 5 give a kind with no
    // enumerator; tray_kind_letters returns null for those.
    return tray ? TrayKind(tray->bytes[0]) : TrayKind::NoTray;
}

int tray_number(const ConfigInput* tray)
{
    return tray ? tray->bytes[2] : -1;
}

int tray_media_size(const ConfigInput* tray)
{
    return tray ? tray->bytes[3] : -1;
}

const char* tray_kind_letters(TrayKind kind)
{
    static const char* const letters[] = {"U", "T", "F", "MP", "ME", "MT"};
    int k = int(kind);
    // The letters are indexed by the kind's value. The range check rejects NoTray (-1) and
    // out-of-range kinds.
    return k >= int(TrayKind::Unknown) && k <= int(TrayKind::MultiPurpose) ? letters[k] : nullptr;
}

std::string picture_s_key(const PrinterConfig* config)
{
    std::string key = "S";
    forTraysByNumber(config, key, [](const ConfigInput* tray) {
        return std::to_string(tray_number(tray)) + std::to_string(tray->capacity);
    });
    return key;
}

std::string picture_f_key(const PrinterConfig* config)
{
    std::string key = "F";
    // A tray with number 1, Legal media and capacity 100 adds "11100". With a duplex unit the key
    // becomes "F11100DUP".
    forTraysByNumber(config, key, [](const ConfigInput* tray) {
        return std::to_string(tray_number(tray)) + std::to_string(legalFlag(tray)) +
               std::to_string(tray->capacity);
    });
    if (config && config->duplex)
        key += "DUP";
    return key;
}

std::string picture_envelope_key(const PrinterConfig* config)
{
    // Trays of kind ManualEnvelope are not counted. A null config or a config with no trays gives
    // "TENV0".
    int envelopes = 0;
    for (int i = 0; i < inputCount(config); ++i) {
        TrayKind kind = tray_kind(input(config, i));
        if (kind == TrayKind::Feeder || kind == TrayKind::MultiPurpose)
            ++envelopes;
    }
    return "TENV" + std::to_string(envelopes);
}

std::string picture_o_key(const PrinterConfig* config)
{
    std::string key = "O";
    // Null bins are skipped without a placeholder. Capacities 250 and 500 give "O250500", the same
    // key as a single bin of capacity 250500.
    for (int i = 0; i < outputCount(config); ++i)
        if (const ConfigOutput* bin = config->outputs->items[i])
            key += std::to_string(bin->capacity);
    return key;
}

std::string picture_tray_key(const ConfigInput* tray)
{
    // Kind Unknown still has the letters "U", so only a null tray or an out-of-range kind yields
    // the empty key. A ManualPaper tray 1 with Legal media and capacity 50 gives "MP1F1C50".
    const char* letters = tray_kind_letters(tray_kind(tray));
    if (!letters)
        return "";
    return letters + std::to_string(tray_number(tray)) + "F" + std::to_string(legalFlag(tray)) +
           "C" + std::to_string(tray->capacity);
}

std::string picture_bin_key(int place, int capacity)
{
    return "O" + std::to_string(place) + "C" + std::to_string(capacity);
}

std::string picture_head_key(int first, int second)
{
    return "PH" + std::to_string(first) + "L" + std::to_string(second);
}

std::vector<std::string> configuration_picture_keys(const PrinterConfig* config,
                                                    unsigned model_class)
{
    std::vector<std::string> keys = {"BASE_PRINTER"};
    // A model class above 1000 gets only the base piece, even when a configuration exists.
    if (!config || model_class > 1000)
        return keys;
    keys.push_back(picture_f_key(config));
    keys.push_back(picture_s_key(config));
    keys.push_back(picture_envelope_key(config));
    keys.push_back(picture_o_key(config));
    if (config->duplex)
        keys.push_back("DUPLEX");
    for (int i = 0; i < inputCount(config); ++i) {
        std::string key = picture_tray_key(input(config, i));
        if (!key.empty())
            keys.push_back(key);
    }
    for (int i = 0; i < outputCount(config); ++i)
        if (const ConfigOutput* bin = config->outputs->items[i])
            keys.push_back(picture_bin_key(i + 1, bin->capacity));
    if (config->heads) {
        // Heads are capped at CONFIG_MAX_HEADS, just as trays and bins are capped by inputCount
        // and outputCount.
        int n = config->heads->count < CONFIG_MAX_HEADS ? config->heads->count : CONFIG_MAX_HEADS;
        for (int i = 0; i < n; ++i)
            if (const ConfigHead* head = config->heads->items[i])
                keys.push_back(picture_head_key(head->id, head->location));
    }
    return keys;
}

bool status_key_tray(const char* key, TrayKind* kind, int* number)
{
    // Only the first "II" in the key is examined; a later "II" is never tried.
    const char* at = key ? strstr(key, "II") : nullptr;
    if (!at)
        return false;
    at += 2;
    static const struct {
        const char* letters;
        TrayKind kind;
    } designators[] = {{"MP", TrayKind::ManualPaper},  {"ME", TrayKind::ManualEnvelope},
                       {"MT", TrayKind::MultiPurpose}, {"F", TrayKind::Feeder},
                       {"T", TrayKind::Tray},          {"U", TrayKind::Unknown}};
    for (const auto& d : designators) {
        size_t n = strlen(d.letters);
        const char* end = nullptr;
        int value = 0;
        // A designator matches only when digits follow its letters at once, so "XIIT" names no
        // tray. "XIIT3" gives Tray 3. A number above 255 arrives saturated as 256.
        if (strncmp(at, d.letters, n) == 0 && readPlace(at + n, &value, &end)) {
            *kind = d.kind;
            *number = value;
            return true;
        }
    }
    return false;
}

std::vector<std::string> status_capacity_keys(const char* status_key,
                                              const PrinterConfig* config)
{
    std::vector<std::string> keys;
    TrayKind kind = TrayKind::Unknown;
    int number = 0;
    // A status key that names no tray, or a null key, yields an empty list. For "...IIT2" with
    // tray 2 of capacity 500, the result is "...IIT2#500".
    if (!status_key_tray(status_key, &kind, &number))
        return keys;
    for (int i = 0; i < inputCount(config); ++i) {
        const ConfigInput* tray = input(config, i);
        if (tray && tray_kind(tray) == kind && tray_number(tray) == number)
            keys.push_back(std::string(status_key) + "#" + std::to_string(tray->capacity));
    }
    return keys;
}

int stacked_place(const char* key, char letter)
{
    // The letter is searched anywhere in the key, not only at its start. For 'T', "T3F0C500" gives
    // 3; for 'O', "O2C250" gives 2.
    const char* at = key ? strchr(key, letter) : nullptr;
    int value = 0;
    const char* end = nullptr;
    if (!at || !readPlace(at + 1, &value, &end))
        return 0;
    if (letter == 'O' && *end != 'C')
        return 0;  // the combined O key names no bin
    // A place saturated to 256 by readPlace is clamped back down to 255.
    return value > MAX_STACKED_PLACE ? MAX_STACKED_PLACE : value;
}

bool stacked_key_matches(const char* key, char letter, int k)
{
    if (!key)
        return false;
    // The key must begin with the prefix, unlike stacked_place. With k = 1, "T1F0C500" matches,
    // while "T12F0C500" does not because a digit follows. For 'O', "O1C250" matches but "O12C250"
    // does not.
    std::string prefix = letter + std::to_string(k);
    if (strncmp(key, prefix.c_str(), prefix.size()) != 0)
        return false;
    char after = key[prefix.size()];
    if (letter == 'O')
        return after == 'C';
    return !isdigit(static_cast<unsigned char>(after));
}
