// The message table: one slot per message number, filled from the generated
// module fill functions. Slots refer to constant texts and own nothing.
#pragma once

struct MessageEntry {
    const char* name;  // symbolic name, such as "GENProgUnknown"
    const char* text;  // built-in text, a printf format
};

// Generated from data/messages.txt: calls each module's fill in table order.
void NLSFillModules(MessageEntry* table);
