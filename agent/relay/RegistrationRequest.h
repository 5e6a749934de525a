// The query of one registration request: the fields the registration
// service reads, in the order it expects them, and the descriptions of the
// computer's network adapters the relay keeps for wake-on-LAN forwarding.
// Plain functions over what the caller read; main thread (the adapter
// evaluation goes through the engine).
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

struct RegistrationFields {
    // "InvalidateAndReRegisterMe", "RegisterMe60" or "RegisterMe".
    const char* requestType = "RegisterMe";
    uint64_t computerId = 0;
    uint32_t sequenceNumber = 0;
    // The client setting _ZIVClient_Report_Encryption asks for encryption
    // (required or optional).
    bool encryption = false;
    uint16_t minHops = 0;
    uint16_t maxHops = 0;
    // The action site's scheme "://" authority; none when empty.
    Stringy root;
};

// url "?" and the fields joined by "&": RequestType, ClientVersion, Body,
// SequenceNumber, MinRelayVersion, CanHandleMVPings, MinHops and MaxHops
// (each only in 1..254), Root (when given). No value is percent-encoded.
Stringy RegistrationQuery(const Stringy& url, const RegistrationFields& fields);

// The wake-on-LAN subnet override as the relevance expression may quote it:
// an IPv4 address, "/" and a prefix of 0 to 32, or nothing.
bool IsSubnetOverride(ConstData text);

// The relevance expression that describes every adapter of the computer
// with a MAC address, a subnet and an address, not the loopback, as
// "<mac>_<cidr>_<address>_<forwarding digit>," one after another; with an
// override (already checked by IsSubnetOverride), only those of that subnet.
Stringy AdapterInfoExpression(bool forwarding, ConstData subnetOverride);

// Appends "&AdapterInfo=" and the piece, percent-encoded except for the
// unreserved characters, for each of the first maxPieces comma-ended pieces
// of the evaluated text (a text after the last comma is no piece).
void AppendAdapterPieces(Stringy& url, ConstData evaluated, uint32_t maxPieces);

// Evaluates the adapter expression for the options' forwarding switch and
// subnet override and appends its pieces (at most 3, 1 with an override). A
// failed evaluation appends nothing; an override that is not a subnet is
// logged and taken as none.
void AppendAdapterInfo(Stringy& url);
