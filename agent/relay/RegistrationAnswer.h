// The readings of a registration answer's headers: the computer-id line
// (computer id, listen port and the report sequence fields), the server
// line (server id and name) and the version texts. Plain functions over the
// captured header values; they keep nothing and throw only std::bad_alloc.
// Any thread.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

struct ComputerIdAnswer {
    uint64_t computerId = 0;
    uint16_t listenPort = 0;
    // The relay's report sequence: the flag F and its last number S, read
    // together, and the last full report's number L (0 when not given).
    bool sequenceRead = false;
    uint32_t sequenceFlag = 0;
    uint32_t lastSequence = 0;
    uint32_t lastFullSequence = 0;
};

// Reads "<id>,<field>,<port>[,<F>,<S>[,<L>]]". False (answer unchanged in
// meaning) when the id is missing, 0 or past 64 bits, a comma is missing
// before the second or third field, or the port lies outside 1..65534. The
// sequence fields count only when F is the digit 0 or 1 and a comma and S
// follow; what comes after a field out of that form is not read.
bool ReadComputerIdAnswer(const char* text, ComputerIdAnswer& answer);

struct ServerIdentity {
    uint32_t id = 0;
    Stringy name;
};

// Reads "<id>;<name>[;...]", white space around the whole and around each
// field dropped: the id is the first field when that is a decimal number of
// 32 bits and nothing else, and the name the second field. Any other text
// (empty, or a first field that is no such number) is id 0 and no name.
ServerIdentity ReadServerIdentity(const char* text);

// The version text of a header value: leading white space dropped, cut
// before its first space.
Stringy VersionText(const char* text);
