// Three self-contained line readers of the character front end: a number
// within a range, a masked word and a line of text. Each reads in raw mode,
// keeps only the characters it accepts, and restores the terminal when
// Enter (carriage return or line feed) ends it.
#pragma once

#include <string>

// Digits, each kept only while the number so far lies within [minimum,
// maximum], at most 15; echoed. The number, or -1 when no digit was kept.
long long readNumberInRange(long long maximum, long long minimum);
// Letters, digits and ". = + - _", at most 8, each echoed as '*'. Enter
// ends the word only once it is not empty.
void readMaskedWord(std::string& word);
// Letters, digits and ". = + - _ /", at most 127, echoed.
void readTextLine(std::string& line);
