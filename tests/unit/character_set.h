// Tests: the character set of the locale (LC_CTYPE) set for one scope, for
// the texts that are made visible differently under 8-bit and UTF-8 locales.
#pragma once

#include <clocale>
#include <string>

class CharacterSet {
public:
    explicit CharacterSet(const char* locale)
    {
        old_ = std::setlocale(LC_CTYPE, nullptr);
        ok_ = std::setlocale(LC_CTYPE, locale) != nullptr;
    }
    ~CharacterSet() { std::setlocale(LC_CTYPE, old_.c_str()); }
    CharacterSet(const CharacterSet&) = delete;
    CharacterSet& operator=(const CharacterSet&) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};
