/*
 * Turns the adapter text into values, working from left to right. TextToWakeOnLANAdapterInfo cuts
 * the text at its underscores with FindByte and hands each piece to the reader for that part;
 * TextToIP4Subnet leaves the range checks to the IP4Subnet constructor. A failure at any level is
 * an exception, so a caller never gets a half-filled result.
 */
#include "runtime/options/WakeOnLANAdapterInfo.h"

#include "foundation/bytes/AsciiNumeral.h"

namespace {

constexpr uint32_t cMaxPrefixLength = 32;

// The position of the first separator at or after from, or the text's length.
uint32_t FindByte(ConstData text, uint32_t from, byte separator) {
    while (from < text.Length() && text[from] != separator) ++from;
    // Equal to the length when the separator is absent, which callers test before they cut there.
    return from;
}

}  // namespace

IP4Subnet::IP4Subnet(IPAddress address, uint32_t prefixLength) {
    if (prefixLength > cMaxPrefixLength) throw SubnetPrefixLengthTooLarge();
    m_address = address;
    // Stored before the next check because Mask reads m_prefixLength; the narrowing loses nothing,
    // as the value is at most 32.
    m_prefixLength = static_cast<uint8_t>(prefixLength);
    if (prefixLength != 0 && (address & ~Mask()) != 0) throw NonCanonicalSubnetAddress();
}

uint32_t IP4Subnet::Mask() const {
    // Shifted in 64 bits because prefix 0 shifts by 32, which is undefined for a 32-bit value; the
    // cast then leaves 0. Prefix 24 shifts by 8 and gives 0xFFFFFF00.
    return static_cast<uint32_t>(0xFFFFFFFFull << (cMaxPrefixLength - m_prefixLength));
}

bool operator==(const IP4Subnet& a, const IP4Subnet& b) {
    return a.Address() == b.Address() && a.PrefixLength() == b.PrefixLength();
}

MACAddress TextToMACAddress(ConstData text) {
    // Six parts of two digits and five dashes.
    constexpr uint32_t cMaxMACTextLength = 17;
    constexpr uint32_t cSeparatedParts = 5;
    constexpr uint32_t cByteLimit = 256;
    if (text.Length() > cMaxMACTextLength) throw NotAMACAddress();
    MACAddress address = 0;
    uint32_t position = 0;
    auto addPart = [&](ConstData part) {
        uint32_t value = ReadAsciiHexNumeral(part);
        if (value >= cByteLimit) throw NotAMACAddress();
        // The limit above keeps a part from spilling into the bytes already read: "00-14-4f"
        // builds 0x00, 0x14, then 0x144f.
        address = (address << 8) | value;
    };
    for (uint32_t part = 0; part < cSeparatedParts; ++part) {
        uint32_t dash = FindByte(text, position, '-');
        if (dash == text.Length()) throw NotAMACAddress();
        addPart(text.Sub(position, dash));
        position = dash + 1;
    }
    // The last part runs to the end of the text, so a sixth dash lands in the numeral reader.
    addPart(text.From(position));
    return address;
}

IP4Subnet TextToIP4Subnet(ConstData text) {
    // "255.255.255.255/32".
    constexpr uint32_t cMaxSubnetTextLength = 18;
    if (text.Length() > cMaxSubnetTextLength) throw NotAnIP4Subnet();
    uint32_t slash = FindByte(text, 0, '/');
    if (slash == text.Length()) throw NotAnIP4Subnet();
    IPAddress address = TextToIPAddress(text.Sub(0, slash));
    uint32_t prefixLength = ReadAsciiDecimalNumeral(text.From(slash + 1));
    return IP4Subnet(address, prefixLength);
}

WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(ConstData text) {
    // A MAC text of 17 bytes, then "_"; the longest whole description is the
    // 17-byte MAC, 18-byte subnet, 15-byte address, the flag and three "_".
    constexpr uint32_t cMACLength = 17;
    constexpr uint32_t cMaxAdapterTextLength = 54;
    // The length tests come first, so that the index is within the text when it is read.
    if (text.Length() > cMaxAdapterTextLength || text.Length() <= cMACLength || text[cMACLength] != '_')
        throw NotAWakeOnLANAdapterInfo();
    WakeOnLANAdapterInfo info;
    info.macAddress = TextToMACAddress(text.Sub(0, cMACLength));

    uint32_t subnetStart = cMACLength + 1;
    uint32_t subnetEnd = FindByte(text, subnetStart, '_');
    if (subnetEnd == text.Length()) throw NotAWakeOnLANAdapterInfo();
    info.subnet = TextToIP4Subnet(text.Sub(subnetStart, subnetEnd));

    uint32_t addressStart = subnetEnd + 1;
    uint32_t addressEnd = FindByte(text, addressStart, '_');
    if (addressEnd == text.Length()) throw NotAWakeOnLANAdapterInfo();
    info.address = TextToIPAddress(text.Sub(addressStart, addressEnd));

    ConstData flag = text.From(addressEnd + 1);
    if (flag == ConstData("1")) {
        info.flag = true;
    } else if (flag == ConstData("0")) {
        info.flag = false;
    } else {
        throw NotAWakeOnLANAdapterInfo();
    }
    return info;
}
