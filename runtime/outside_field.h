// Outside text in a field of a C-style record (the client library's replies,
// the data model's records): its bytes behind a pointer that turns
// into no plain text, so that a message, a row or a window takes it only as
// OutsideText (OutsideText(field)) and through that text's shown forms.
#pragma once

#include <type_traits>

#include "runtime/outside_text.h"

// A field that refers to outside text it does not own (a reply's text in
// the reply's data): zero-ended bytes, or null for none.
class OutsideRef {
public:
    OutsideRef() = default;
    // Bytes become outside text by being taken as such.
    OutsideRef(const char* bytes) : bytes_(bytes) {}
    // The bytes as they came, or null: for comparing, copying and
    // requests, never for showing.
    const char* bytes() const { return bytes_; }
    // Null or no byte.
    bool empty() const { return bytes_ == nullptr || *bytes_ == 0; }

private:
    const char* bytes_;
};

// A field that owns outside text (a heap copy the record's free routine
// releases): zero-ended bytes, or null for none. It refers to its text as an
// OutsideRef wherever one is taken.
class OutsideChars {
public:
    OutsideChars() = default;
    // Takes the heap copy over.
    OutsideChars(char* bytes) : bytes_(bytes) {}
    // The bytes as they came, or null: for comparing, copying, requests and
    // for freeing by the record's owner, never for showing.
    char* bytes() const { return bytes_; }
    bool empty() const { return bytes_ == nullptr || *bytes_ == 0; }
    operator OutsideRef() const { return OutsideRef(bytes_); }

private:
    char* bytes_;
};

// The records that hold them are zeroed, copied and put in unions as C
// records are.
static_assert(std::is_trivial_v<OutsideRef> && std::is_trivial_v<OutsideChars>,
              "an outside field stays a trivial record member");
