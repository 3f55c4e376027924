// The validator table, its lookup (also handed to the node values), and the
// field validators. A validator that refuses has shown why (kind 6
// messages); it never changes the field.
#include "engine/validators.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/device_boot.h"
#include "engine/spooler.h"
#include "engine/vstore.h"
#include "model/memory.h"
#include "model/node_values.h"
#include "model/nodes.h"
#include "model/validated_host.h"
#include "runtime/command_table.h"
#include "runtime/install_paths.h"
#include "runtime/nls.h"
#include "runtime/program_mode.h"

namespace {

struct ValidatorSlot {
    const char* name;
    Validator check;
};

ValidatorSlot table[VALIDATOR_SLOTS];

bool empty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// The message of a refused value, which the user typed: as every message
// shows outside text.
void show(int message, const char* tag, const char* text)
{
    NLSShow(message, MESSAGE_INFO, tag, nullptr, OutsideText(text).terminal());
}

}  // namespace

void initValidators()
{
    const ValidatorSlot rows[] = {
        {"valid_queue_name()", valid_queue_name},
        {"valid_device_name()", valid_device_name},
        {"valid_alias_list()", valid_alias_list},
        {"valid_printer_host()", valid_printer_host},
        {"valid_char_path()", valid_char_path},
        {"valid_reg_file()", valid_reg_file},
        {"valid_reg_path()", valid_reg_path},
        {"valid_admin()", valid_admin},
        {"valid_banner_file()", valid_banner_file},
        {"valid_not_null()", valid_not_null},
        {"valid_ip()", valid_ip},
        {"valid_hardware_addr()", valid_hardware_addr},
        {"valid_flash_file()", valid_flash_file},
        {"valid_JQs_flash_file()", valid_JQs_flash_file},
        {"valid_JQl_flash_file()", valid_JQl_flash_file},
        {"valid_JQe_flash_file()", valid_JQe_flash_file},
        {"valid_null_printer_host()", valid_null_printer_host},
        {"valid_Tolm_flash_file()", valid_Tolm_flash_file},
        {"valid_VEXA_flash_file()", valid_VEXA_flash_file},
        {"valid_Q61XX_flash_file()", valid_Q61XX_flash_file},
        {"valid_Q64XX_flash_file()", valid_Q64XX_flash_file},
        {"valid_Wend_flash_file()", valid_Wend_flash_file},
    };
    size_t i = 0;
    for (; i < sizeof rows / sizeof rows[0]; ++i)
        table[i] = rows[i];
    for (; i < VALIDATOR_SLOTS; ++i)
        table[i] = ValidatorSlot{nullptr, nullptr};
    SetNodeValidatorLookup(findValidator);
}

Validator findValidator(const char* name)
{
    for (const ValidatorSlot& slot : table)
        if (compare_strings(slot.name, name) == 0)
            return slot.check;
    return nullptr;
}

// ---- names of queues and devices --------------------------------------------------

int valid_queue_name(const char* text)
{
    // This validator applies only while a queue is being made; under any other operation every
    // value passes, so the same form field can be shown when changing a queue without being
    // checked again.
    if (!CommandDoes(validatorOperation(), OBJECT_QUEUE, VERB_MAKE))
        return 1;
    if (empty(text))
        return 0;
    // What a command on the name cut short left is finished or undone
    // before the name is looked at.
    if (putQueueInOrder(text) < 0)
        return 0;
    QueueNameState state = newQueueNameState(text);
    // Only Taken is reported here; Unreadable has already shown its own message from
    // newQueueNameState, and both refuse.
    if (state == QueueNameState::Taken)
        show(msg::VNTQueueInUse, "QIU", text);
    return state == QueueNameState::Free ? 1 : 0;
}

int valid_device_name(const char* text)
{
    if (!CommandDoes(validatorOperation(), OBJECT_DEVICE, VERB_MAKE))
        return 1;
    if (empty(text))
        return 0;
    // An existing device always refuses the name; its node is repaired on the way, and a store
    // file that is no device is named before the in-use message.
    if (virtualDeviceExists(text)) {
        // Its node is made again where a reboot took it, before the
        // duplicate is refused; a file that is no device as the commands
        // write it is named (rmvntdev removes it).
        if (repairDeviceNode(text) == NodeRepair::NoDevice)
            show(msg::VNTBadStoreFile, "DIU", deviceFilePath(text).c_str());
        show(msg::VNTDeviceInUse, "DIU", text);
        return 0;
    }
    return 1;
}

int valid_alias_list(const char* text)
{
    // Outside queue making, and for an empty list, every value passes.
    if (!CommandDoes(validatorOperation(), OBJECT_QUEUE, VERB_MAKE) || empty(text))
        return 1;
    std::string list = text;
    // A trailing comma is stripped so that the aliases before it are still checked and reported,
    // but the list is refused after all checks; for example "a,,b," is split as "a", "" and "b",
    // the empty piece is skipped, a and b are checked, and 0 comes back with the no-comma message.
    bool trailingComma = list.back() == ',';
    if (trailingComma)
        list.pop_back();
    std::vector<std::string> aliases;
    size_t start = 0;
    // The loop ends only through the break once no comma is left, so the last piece after the
    // final comma is always taken.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string alias = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                           : comma - start);
        if (!alias.empty())
            aliases.push_back(alias);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    bool ok = true;
    // Checking stops at the first alias that is not free or that appears again later in the list;
    // each alias is compared only with those after it, so a duplicate is reported once, under its
    // first position.
    for (size_t i = 0; ok && i < aliases.size(); ++i) {
        QueueNameState state = newQueueNameState(aliases[i].c_str());
        if (state != QueueNameState::Free) {
            if (state == QueueNameState::Taken)
                show(msg::VNTQueueInUse, "QIU", aliases[i].c_str());
            ok = false;
            break;
        }
        for (size_t j = i + 1; j < aliases.size(); ++j)
            if (aliases[j] == aliases[i]) {
                show(msg::VNTDuplicateAliaseName, "DAN", aliases[i].c_str());
                ok = false;
                // This break leaves only the inner loop; ok being false then stops the outer one.
                break;
            }
    }
    if (trailingComma) {
        NLSShow(msg::VNTNoCommaAliases, MESSAGE_INFO, "QIU", nullptr);
        return 0;
    }
    return ok ? 1 : 0;
}

// ---- hosts and addresses -------------------------------------------------------------

int valid_printer_host(const char* text)
{
    if (empty(text))
        return 0;
    // A record that cannot be made refuses the host; one that can is handed to setValidatedHost,
    // which takes it over, so it is not freed here.
    HostRecord* host = create_host_record(text);
    if (host == nullptr) {
        show(msg::GENInvalidPrinterHostname, "IPH", text);
        return 0;
    }
    setValidatedHost(host);
    return 1;
}

int valid_null_printer_host(const char* text)
{
    // An empty host is allowed here, unlike valid_printer_host; any other text is checked the same
    // way.
    if (empty(text))
        return 1;
    return valid_printer_host(text);
}

int valid_ip(const char* text)
{
    if (empty(text))
        return 0;
    if (inet_addr(text) == INADDR_NONE) {
        show(msg::GENInvalidIPAddr, "IIPA", text);
        return 0;
    }
    return 1;
}

// Twelve hexadecimal digits: the hardware address that goes into bootptab.
int valid_hardware_addr(const char* text)
{
    if (empty(text))
        return 0;
    // The length is checked first, so "00a0c9123456" passes, while "00:a0:c9:12:34:56" fails on
    // its length and "00a0c912345g" fails on its last digit.
    bool ok = std::strlen(text) == 12;
    for (const char* c = text; ok && *c != '\0'; ++c)
        ok = std::isxdigit((unsigned char)*c) != 0;
    if (!ok) {
        show(msg::GENInvalidHardwareAddr, "IHA", text);
        return 0;
    }
    return 1;
}

// ---- files and users ------------------------------------------------------------------

int valid_char_path(const char* text)
{
    if (empty(text))
        return 0;
    struct stat st;
    // A relative path is refused before stat runs; stat follows links, so a link to a character
    // device passes.
    if (text[0] != '/') {
        show(msg::GENNotFullPath, "NFP", text);
        return 0;
    }
    if (stat(text, &st) != 0) {
        show(msg::GENFileDoesNotExist, "DNE", text);
        return 0;
    }
    if (!S_ISCHR(st.st_mode)) {
        show(msg::VNTFileNotCharSpecial, "NCS", text);
        return 0;
    }
    return 1;
}

int valid_reg_file(const char* text)
{
    if (empty(text))
        return 0;
    struct stat st;
    // Any stat failure counts as a missing file, and a link is judged by what it points to.
    if (stat(text, &st) != 0) {
        show(msg::GENFileDoesNotExist, "FDNE", text);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        show(msg::GENFileNotRegFile, "FNRF", text);
        return 0;
    }
    return 1;
}

int valid_reg_path(const char* text)
{
    // An empty path passes. A path that exists must be a regular file; one that does not yet exist
    // must be absolute and name a file in an existing directory.
    if (empty(text))
        return 1;
    struct stat st;
    if (stat(text, &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            show(msg::GENFileNotRegFile, "FNRF", text);
            return 0;
        }
        return 1;
    }
    std::string path = text;
    size_t slash = path.rfind('/');
    // For example, "/tmp/x.log" (absent) has its last slash at 4, so "/tmp" is checked and, being
    // a directory, passes; "/x" (slash at 0) and "/tmp/" (slash at the end) fall through to the
    // not-full-path message.
    if (path[0] == '/' && slash != 0 && slash != path.size() - 1) {
        std::string directory = path.substr(0, slash);
        if (stat(directory.c_str(), &st) != 0) {
            show(msg::GENPathDoesNotExist, "DNE", directory.c_str());
            return 0;
        }
        if (S_ISDIR(st.st_mode))
            return 1;
        show(msg::GENNotADirectory, "NAD", directory.c_str());
        return 0;
    }
    show(msg::GENNotFullPath, "NFP", text);
    return 0;
}

int valid_admin(const char* text)
{
    // The name must be a user known to getpwnam.
    if (text != nullptr && getpwnam(text) != nullptr)
        return 1;
    show(msg::GENUserDoesNotExist, "UDNE", text);
    return 0;
}

int valid_banner_file(const char* text)
{
    const char* name = text ? text : "";
    // An absolute banner path passes when stat finds anything there, of any type; any other name
    // must equal an entry of the installed etc/banners directory.
    if (name[0] == '/') {
        struct stat st;
        if (stat(name, &st) == 0)
            return 1;
        show(msg::GENFileDoesNotExist, "DNE", name);
        return 0;
    }
    std::string directory = InstalledPath("/etc", "banners");
    StringVector* banners = listDirectoryOfType(directory.c_str(), 0);
    // When the banner directory cannot be listed, the name cannot be checked and is allowed.
    if (banners == nullptr)
        return 1;
    for (unsigned i = 0; i < banners->count; ++i)
        if (std::strcmp(banners->items[i], name) == 0) {
            StringVectorFree(&banners);
            return 1;
        }
    show(msg::VNTNotFullBannerPath, "NFP", name);
    // After the refusal, each banner the directory holds is shown, one message per name, as the
    // choices the user has.
    for (unsigned i = 0; i < banners->count; ++i)
        NLSShow(msg::GENNextFlag, MESSAGE_INFO, "NF", nullptr, banners->items[i]);
    StringVectorFree(&banners);
    return 0;
}

int valid_not_null(const char* text)
{
    // Null and empty text are refused alike; anything else passes.
    if (!empty(text))
        return 1;
    NLSShow(msg::VNTEntryNULL, MESSAGE_INFO, "EN", nullptr);
    return 0;
}
