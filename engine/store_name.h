// A queue's or device's name as the store takes it: checked once, where it
// enters a command, by checkStoreName's rule (engine/printcap.h). What takes
// a StoreName uses it as a path step, a printcap name and a file name
// without checking it again.
#pragma once

#include <optional>
#include <string>

class StoreName {
public:
    // The name when it passes the check; none after the refusal's message.
    static std::optional<StoreName> checked(const char* name);
    // The same without a message.
    static std::optional<StoreName> tested(const char* name);

    const char* c_str() const { return name_.c_str(); }
    const std::string& str() const { return name_; }

private:
    explicit StoreName(const char* name) : name_(name) {}
    std::string name_;
};
