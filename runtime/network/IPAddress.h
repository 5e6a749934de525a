// IPv4 addresses and ports as plain numbers, and TextToIPAddress, the reader
// of dotted-decimal texts. The first number of a dotted text is the most
// significant byte. Pure values and functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

using IPAddress = uint32_t;
using IPPort = uint16_t;

// A text that is not four dotted decimal numbers below 256.
ZIV_EXCEPTION_CLASS(NotAnIPAddress, DebuggableException);

// Reads at most 15 bytes of four decimal numbers separated by '.': the first
// three each up to the next '.', the fourth the rest. Throws NotAnIPAddress
// for a longer text, a missing '.' or a number of 256 or more; an empty or
// non-digit number throws NotANumeral and an enormous one NumeralTooLarge
// (from ReadAsciiDecimalNumeral).
IPAddress TextToIPAddress(ConstData text);

// Dotted decimal, first octet first, no leading zeros: at most 15 characters.
std::string IPAddressToText(IPAddress address);

// An address with its port, as trace lines show a relay ("10.1.2.3:80").
struct IPPortAddress {
    IPAddress address = 0;
    IPPort port = 0;

    friend bool operator==(const IPPortAddress&, const IPPortAddress&) = default;
};
