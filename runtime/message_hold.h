// Messages kept back while a step runs that must end before the user is
// asked anything: a page that waits for a key can end the program there,
// and a file or spooler change cut short at that point stays half done.
#pragma once

#include <functional>

// While one lives, NLSShow and HoldOrShow keep what they would show; the
// last one to end shows it, in order. Holds nest.
class MessageHold {
public:
    MessageHold();
    ~MessageHold();
    MessageHold(const MessageHold&) = delete;
    MessageHold& operator=(const MessageHold&) = delete;
};

// Runs show now, or at the end of the hold in force.
void HoldOrShow(std::function<void()> show);
