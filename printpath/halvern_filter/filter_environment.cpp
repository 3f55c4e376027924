// FilterEnvironment: an allow-list of the spooler's filter variables, each
// with the rule its value passes by.
#include "printpath/halvern_filter/filter_environment.h"

#include <cstring>

#include "printpath/common/settings.h"

namespace printpath {
namespace {

enum class Value {
    Spooler,   // the job's or the queue's data, as the spooler gave it
    Locale,    // a locale's name: never a path
    Zone,      // a time zone: a rule or a zone of the system's, never a path
    RootHome,  // replaced by root's home
    Shell,     // replaced by the system's shell
};

struct FilterVariable {
    const char* name;
    Value value;
};

// LPRng's filter variables (its pass_env list is the locale's), the names a
// System V style spooler gives, and what BSD lpd passes on from its own
// start (the locale and the time zone). Not here, so never passed: PATH (set
// apart), IFS, LD_*, GCONV_PATH, LOCPATH, NLSPATH, MALLOC_*, BASH_ENV, ENV,
// TMPDIR and whatever else a caller sets.
const FilterVariable kFilterVariables[] = {
    {"PRINTCAP_ENTRY", Value::Spooler}, {"SPOOL_DIR", Value::Spooler},
    {"CONTROL_DIR", Value::Spooler},    {"HF", Value::Spooler},
    {"DATAFILES", Value::Spooler},      {"CONTROL", Value::Spooler},
    {"PRINTER", Value::Spooler},        {"USER", Value::Spooler},
    {"LOGNAME", Value::Spooler},        {"printer", Value::Spooler},
    {"user", Value::Spooler},           {"title", Value::Spooler},
    {"request_id", Value::Spooler},     {"HOME", Value::RootHome},
    {"LOGDIR", Value::RootHome},        {"SHELL", Value::Shell},
    {"TZ", Value::Zone},                {"LANG", Value::Locale},
    {"LC_ALL", Value::Locale},          {"LC_CTYPE", Value::Locale},
    {"LC_NUMERIC", Value::Locale},      {"LC_TIME", Value::Locale},
    {"LC_COLLATE", Value::Locale},      {"LC_MONETARY", Value::Locale},
    {"LC_MESSAGES", Value::Locale},     {"LC_PAPER", Value::Locale},
    {"LC_NAME", Value::Locale},         {"LC_ADDRESS", Value::Locale},
    {"LC_TELEPHONE", Value::Locale},    {"LC_MEASUREMENT", Value::Locale},
    {"LC_IDENTIFICATION", Value::Locale},
};

// The first value of name in the environment; null when it has none.
const char* value_of(const char* const* given, const char* name)
{
    size_t n = std::strlen(name);
    for (const char* const* e = given; *e != nullptr; e++)
        if (std::strncmp(*e, name, n) == 0 && (*e)[n] == '=')
            return *e + n + 1;
    return nullptr;
}

bool plain(const char* v)
{
    for (const char* p = v; *p; p++)
        if ((unsigned char)*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

// A locale's name or a zone read from the system's own folder: one line,
// no way up, and (a locale) no folder at all or (a zone) no path from the
// root.
bool names_no_file(const char* v, Value kind)
{
    if (!plain(v) || std::strstr(v, "..") != nullptr)
        return false;
    if (kind == Value::Locale)
        return std::strchr(v, '/') == nullptr;
    return v[v[0] == ':' ? 1 : 0] != '/';
}

}  // namespace

std::vector<std::string> FilterEnvironment(const char* const* given, const std::string& rootHome)
{
    std::vector<std::string> env = {std::string("PATH=") + kFilterPath};
    // Root's home and shell, whether or not the caller gave them.
    for (const FilterVariable& var : kFilterVariables)
        if (var.value == Value::RootHome || var.value == Value::Shell)
            env.push_back(std::string(var.name) + "=" +
                          (var.value == Value::RootHome ? rootHome : std::string("/bin/sh")));
    for (const FilterVariable& var : kFilterVariables) {
        const char* v = value_of(given, var.name);
        if (v == nullptr || var.value == Value::RootHome || var.value == Value::Shell)
            continue;
        if (var.value != Value::Spooler && !names_no_file(v, var.value))
            continue;
        env.push_back(std::string(var.name) + "=" + v);
    }
    return env;
}

}  // namespace printpath
