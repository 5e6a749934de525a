// The relay's one-line description of the network adapter through which the
// agent reaches it ("00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1") and
// the readers of its parts: MAC address, subnet in prefix notation, address.
// Pure values and functions; any thread.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/network/IPAddress.h"

// 48 bits; the first byte of the text is the most significant, the top 16
// bits are zero.
using MACAddress = uint64_t;

ZIV_EXCEPTION_CLASS(NotAWakeOnLANAdapterInfo, DebuggableException);
ZIV_EXCEPTION_CLASS(NotAMACAddress, DebuggableException);
ZIV_EXCEPTION_CLASS(NotAnIP4Subnet, DebuggableException);
ZIV_EXCEPTION_CLASS(SubnetPrefixLengthTooLarge, DebuggableException);
ZIV_EXCEPTION_CLASS(NonCanonicalSubnetAddress, DebuggableException);

// An IPv4 subnet; only ever made valid: the prefix length is at most 32 and
// the address has no bit outside its first prefix-length bits (a prefix of 0
// admits any address).
class IP4Subnet {
public:
    // 0.0.0.0/0.
    IP4Subnet() = default;
    // Throws SubnetPrefixLengthTooLarge above 32 and NonCanonicalSubnetAddress
    // for a bit set outside the mask.
    IP4Subnet(IPAddress address, uint32_t prefixLength);

    IPAddress Address() const { return m_address; }
    uint8_t PrefixLength() const { return m_prefixLength; }
    // The top prefix-length bits set (0 for a prefix of 0).
    uint32_t Mask() const;

private:
    IPAddress m_address = 0;
    uint8_t m_prefixLength = 0;
};

bool operator==(const IP4Subnet& a, const IP4Subnet& b);

struct WakeOnLANAdapterInfo {
    MACAddress macAddress = 0;
    IP4Subnet subnet;
    IPAddress address = 0;
    // The text's final flag, "1" or "0"; parsed and carried, not used.
    bool flag = false;
};

// Each reads the whole span (no terminating zero) and returns a complete
// value or throws; nothing else is changed.

// MAC "_" subnet "_" address "_" flag: shorter than 55 bytes, at least 18,
// with "_" at index 17; the flag exactly "1" or "0". Throws
// NotAWakeOnLANAdapterInfo for a wrong shape; the exceptions of the part
// readers (and TextToIPAddress's NotAnIPAddress, NotANumeral,
// NumeralTooLarge) pass unchanged.
WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(ConstData text);
// Six hexadecimal parts separated by "-", at most 17 bytes in all, each part
// below 256 (one to three digits, either case). Throws NotAMACAddress for a
// longer text, a missing "-" or a part of 256 or more; NotANumeral for an
// empty part or a byte that is no hexadecimal digit.
MACAddress TextToMACAddress(ConstData text);
// Address "/" prefix, at most 18 bytes. Throws NotAnIP4Subnet for a longer
// text or a missing "/", SubnetPrefixLengthTooLarge above 32,
// NonCanonicalSubnetAddress for host bits set; the address and number
// readers' exceptions pass unchanged.
IP4Subnet TextToIP4Subnet(ConstData text);
