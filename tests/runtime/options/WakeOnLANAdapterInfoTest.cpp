#include "runtime/options/WakeOnLANAdapterInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/bytes/AsciiNumeral.h"
#include "runtime/ThrownBy.h"

namespace {

using testexception::ThrownBy;

TEST(TextToMACAddress, ReadsSixHexParts) {
    struct Row {
        const char* text;
        MACAddress expected;
    };
    const Row rows[] = {
        {"00-14-4F-0A-1B-2C", 0x00144F0A1B2Cull},
        {"00-14-4f-0a-1b-2c", 0x00144F0A1B2Cull},
        {"ff-FF-fF-Ff-ff-ff", 0xFFFFFFFFFFFFull},
        {"0-14-4f-a-1b-2c", 0x00144F0A1B2Cull},
        {"0-0-0-0-0-1", 1},
        {"00-0ff-00-00-00-0", 0x00FF00000000ull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TextToMACAddress(row.text), row.expected);
    }
}

TEST(TextToMACAddress, RejectsMalformedTexts) {
    struct Row {
        const char* text;
        const char* thrown;
    };
    const Row rows[] = {
        {"000-14-4f-0a-1b-2c", "NotAMACAddress"},  // 18 bytes
        {"100-14-4f-0a-1b-2", "NotAMACAddress"},   // a part of 256 or more
        {"00-14-4f-0a-1b-100", "NotAMACAddress"},  // the last part too (and 18 bytes)
        {"00-14-4f-0a-1b-1ff", "NotAMACAddress"},
        {"00-14-4f-0a-1b", "NotAMACAddress"},      // five parts
        {"00:14:4f:0a:1b:2c", "NotAMACAddress"},
        {"0x1-14-4f-a-1b-2c", "NotANumeral"},
        {"00--4f-0a-1b-2c", "NotANumeral"},        // an empty part
        {"00-14-4f-0a-1b-", "NotANumeral"},        // an empty last part
        {"00-14-4f-0a-1b-2c-", "NotAMACAddress"},  // 18 bytes
        {"00-14-4f-0a-1b-2g", "NotANumeral"},
        {"", "NotAMACAddress"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ThrownBy([&] { TextToMACAddress(row.text); }), row.thrown);
    }
}

TEST(TextToIP4Subnet, ReadsCanonicalSubnets) {
    struct Row {
        const char* text;
        IPAddress address;
        uint32_t prefix;
        uint32_t mask;
    };
    const Row rows[] = {
        {"10.0.0.0/8", 0x0A000000u, 8, 0xFF000000u},
        {"192.168.1.0/24", 0xC0A80100u, 24, 0xFFFFFF00u},
        {"10.1.2.3/0", 0x0A010203u, 0, 0},
        {"10.1.2.3/32", 0x0A010203u, 32, 0xFFFFFFFFu},
        {"255.255.255.255/32", 0xFFFFFFFFu, 32, 0xFFFFFFFFu},
        {"128.0.0.0/1", 0x80000000u, 1, 0x80000000u},
        {"10.0.0.0/008", 0x0A000000u, 8, 0xFF000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        IP4Subnet subnet = TextToIP4Subnet(row.text);
        EXPECT_EQ(subnet.Address(), row.address);
        EXPECT_EQ(subnet.PrefixLength(), row.prefix);
        EXPECT_EQ(subnet.Mask(), row.mask);
    }
}

TEST(TextToIP4Subnet, RejectsMalformedSubnets) {
    struct Row {
        const char* text;
        const char* thrown;
    };
    const Row rows[] = {
        {"10.0.0.1/8", "NonCanonicalSubnetAddress"},
        {"192.168.1.1/31", "NonCanonicalSubnetAddress"},
        {"10.0.0.0/33", "SubnetPrefixLengthTooLarge"},
        {"10.0.0.0", "NotAnIP4Subnet"},
        {"255.255.255.255/032", "NotAnIP4Subnet"},  // 19 bytes
        {"10.0.0.0/", "NotANumeral"},
        {"10.0.0.0/x", "NotANumeral"},
        {"10.0.0/8", "NotAnIPAddress"},
        {"10.0.0.256/8", "NotAnIPAddress"},
        {"10.0.0.0/99999999999", "NotAnIP4Subnet"},
        {"1.0.0.0/9999999999", "NumeralTooLarge"},  // 18 bytes, too large for 32 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ThrownBy([&] { TextToIP4Subnet(row.text); }), row.thrown);
    }
}

TEST(IP4Subnet, IsOnlyMadeValid) {
    EXPECT_EQ(ThrownBy([] { IP4Subnet(0x0A000000u, 33); }), "SubnetPrefixLengthTooLarge");
    EXPECT_EQ(ThrownBy([] { IP4Subnet(0x0A000001u, 24); }), "NonCanonicalSubnetAddress");
    EXPECT_EQ(ThrownBy([] { IP4Subnet(0xFFFFFFFFu, 0); }), "");
}

TEST(TextToWakeOnLANAdapterInfo, ReadsTheDescription) {
    WakeOnLANAdapterInfo info = TextToWakeOnLANAdapterInfo("00-14-4f-0a-1b-2c_192.168.1.0/24_192.168.1.17_1");
    EXPECT_EQ(info.macAddress, 0x00144F0A1B2Cull);
    EXPECT_EQ(info.subnet, IP4Subnet(0xC0A80100u, 24));
    EXPECT_EQ(info.address, 0xC0A80111u);
    EXPECT_TRUE(info.flag);

    info = TextToWakeOnLANAdapterInfo("00-14-4f-0a-1b-2c_10.0.0.0/8_10.1.1.1_0");
    EXPECT_FALSE(info.flag);
    EXPECT_EQ(info.address, 0x0A010101u);
}

TEST(TextToWakeOnLANAdapterInfo, LengthLimits) {
    // 17 + 1 + 18 + 1 + 15 + 1 + 1: the longest description there is.
    std::string longest = "00-14-4f-0a-1b-2c_255.255.255.255/32_255.255.255.255_1";
    ASSERT_EQ(longest.size(), 54u);
    EXPECT_EQ(TextToWakeOnLANAdapterInfo(longest).address, 0xFFFFFFFFu);

    // One byte more is refused before any part is read (the bad MAC is never looked at).
    std::string tooLong = "zz-14-4f-0a-1b-2c_255.255.255.255/32_255.255.255.255_10";
    ASSERT_EQ(tooLong.size(), 55u);
    EXPECT_EQ(ThrownBy([&] { TextToWakeOnLANAdapterInfo(tooLong); }), "NotAWakeOnLANAdapterInfo");
}

TEST(TextToWakeOnLANAdapterInfo, RejectsMalformedDescriptions) {
    struct Row {
        const char* text;
        const char* thrown;
    };
    const Row rows[] = {
        {"", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c", "NotAWakeOnLANAdapterInfo"},   // 17 bytes
        {"00-14-4f-0a-1b-2c_", "NotAWakeOnLANAdapterInfo"},  // no second "_"
        {"00-14-4f-0a-1b-2c-10.0.0.0/8_10.0.0.1_1", "NotAWakeOnLANAdapterInfo"},  // no "_" at 17
        {"0-14-4f-0a-1b-2c__10.0.0.0/8_10.0.0.1_1", "NotANumeral"},  // the MAC is always 17 bytes
        {"00-14-4f-0a-1b-2c_10.0.0.0/8", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.1", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.1_", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.1_yes", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.1_10", "NotAWakeOnLANAdapterInfo"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.1_1_", "NotAWakeOnLANAdapterInfo"},
        // Errors of the part readers pass unchanged.
        {"00-14-4f-0a-1b-2g_10.0.0.0/8_10.0.0.1_1", "NotANumeral"},
        {"00-14-4f-0a-1b-2c_10.0.0.1/8_10.0.0.1_1", "NonCanonicalSubnetAddress"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/33_10.0.0.1_1", "SubnetPrefixLengthTooLarge"},
        {"00-14-4f-0a-1b-2c_10.0.0.0_10.0.0.1_1", "NotAnIP4Subnet"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0_1", "NotAnIPAddress"},
        {"00-14-4f-0a-1b-2c_10.0.0.0/8_10.0.0.x_1", "NotANumeral"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ThrownBy([&] { TextToWakeOnLANAdapterInfo(row.text); }), row.thrown);
    }
}

}  // namespace
