// Which character set of the locale draws a character, and which of a
// face's font sets has a font of it: the locale gives its character sets in
// an order, and a character is drawn in the first of them that has it; a
// font set with no font of that set draws the character's codes with its
// first font instead ("한" as "GQ"). Needs no display: the order and the
// font set of each set are given.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class CharsetCover {
public:
    struct Charset {
        std::string name;  // as the locale or a font name gives it: "KSC5601.1987-0"
        // The first of the face's font sets with a font of it: 0 the font
        // set made first (also when no font set has one), 1, 2, ... those
        // made as text needs them.
        int level;
    };
    explicit CharsetCover(std::vector<Charset> order = {});

    // The set that draws the character: its place in the order; -1 when no
    // set has it. A set no converter of this host knows is passed over.
    int set_of(char32_t c);
    // The level of the set in that place (0 for no place).
    int level(int set) const;
    // The level of the set that draws the character.
    int level_of(char32_t c) { return level(set_of(c)); }
    // The highest level of a character of the UTF-8 text (a byte of no
    // character counts as 0).
    int level_of(const std::string& utf8);
    const std::vector<Charset>& order() const { return order_; }

private:
    std::vector<Charset> order_;
    int top_ = 0;  // the highest level of any set
    std::unordered_map<char32_t, int> known_;
};

// Whether the character set has the character: 1 yes, 0 no, -1 not known
// (a set no converter of this host knows). ISO 10646 has every character;
// ASCII is the left half of ISO 8859-1 and of no other set here.
int charset_has(const std::string& charset, char32_t c);

// A piece of a text and the set that draws it (-1: none has it).
struct SetRun {
    std::string bytes;
    int set;
    bool operator==(const SetRun& o) const { return bytes == o.bytes && set == o.set; }
};

// The UTF-8 text cut into runs of characters of one set, in order; ASCII
// (and a byte of no character) goes with the run it stands in, a text's
// leading ASCII with the set of ASCII.
std::vector<SetRun> runs_by_set(CharsetCover& cover, const std::string& utf8);
