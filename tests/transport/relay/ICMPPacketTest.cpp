// IPv4 and ICMP codecs, the Internet checksum and the raw socket's time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <typeinfo>

#include "foundation/bytes/ByteOrder.h"
#include "runtime/ThrownBy.h"
#include "transport/relay/ICMPMessage.h"
#include "transport/relay/ICMPSocket.h"
#include "transport/relay/IP4Packet.h"
#include "runtime/network/IPAddress.h"

namespace {

using testexception::ThrownBy;

ConstData Bytes(const std::string& text) { return ConstData(text); }

// The name of the empty failure type the call throws, "" when it returns.
template <typename Call>
std::string EmptyThrownBy(Call call) {
    try {
        call();
    } catch (const ICMPEchoTooShort&) {
        return "ICMPEchoTooShort";
    } catch (const ICMPEchoTooLong&) {
        return "ICMPEchoTooLong";
    } catch (const ICMPErrorTooShort&) {
        return "ICMPErrorTooShort";
    } catch (const BadICMPMessage&) {
        return "BadICMPMessage";
    } catch (const ICMPMessageTooLong&) {
        return "ICMPMessageTooLong";
    }
    return "";
}

TEST(IP4Checksum, FollowsRFC1071) {
    struct Row {
        std::string bytes;
        uint16_t expected;
    };
    const Row rows[] = {
        // The worked example of RFC 1071 (sum 0xDDF2).
        {std::string("\x00\x01\xF2\x03\xF4\xF5\xF6\xF7", 8), 0x220D},
        // An odd last byte is the high byte of a word.
        {std::string("\x01", 1), 0xFEFF},
        {std::string("\x00\x01\xF2", 3), 0x0DFE},
        // Carries fold back in: 0xFFFF + 0xFFFF + 0x0002.
        {std::string("\xFF\xFF\xFF\xFF\x00\x02", 6), 0xFFFD},
        {"", 0xFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes.size());
        EXPECT_EQ(IP4Checksum(Bytes(row.bytes)), row.expected);
    }
}

TEST(ICMPMessage, EchoRequestIsTwelveBytesAndChecksToZero) {
    byte addressBytes[4] = {10, 0, 0, 1};
    ICMPEcho echo{0x1234, 0x0300, ConstData(addressBytes, 4)};
    byte body[8];
    Data bodyRest = Data(body, sizeof body) << echo;
    ASSERT_EQ(bodyRest.Length(), 0u);
    byte message[12];
    Data rest = Data(message, sizeof message) << ICMPMessage(8, 0, ConstData(body, sizeof body));
    EXPECT_EQ(rest.Length(), 0u);
    const byte expected[] = {8, 0, 0xD8, 0xCA, 0x12, 0x34, 0x03, 0x00, 10, 0, 0, 1};
    EXPECT_EQ(ConstData(message, 12), ConstData(expected, 12));
    EXPECT_EQ(IP4Checksum(ConstData(message, 12)), 0);

    ICMPMessage read(ConstData(message, 12));
    EXPECT_EQ(read.type, 8);
    EXPECT_EQ(read.code, 0);
    ICMPEcho back;
    read.body >> back;
    EXPECT_EQ(back.identifier, 0x1234);
    EXPECT_EQ(back.sequenceNumber, 0x0300);
    EXPECT_EQ(back.data, ConstData(addressBytes, 4));

    message[11] ^= 1;
    EXPECT_EQ(EmptyThrownBy([&] { ICMPMessage damaged(ConstData(message, 12)); }), "BadICMPMessage");
    ICMPMessageIgnoringChecksum tolerant;
    ConstData(message, 12) >> tolerant;
    EXPECT_EQ(tolerant.type, 8);
}

TEST(ICMPMessage, ShortAndCrampedForms) {
    const byte four[4] = {0, 1, 0, 2};
    ICMPEcho echo;
    ConstData(four, 4) >> echo;
    EXPECT_TRUE(echo.data.IsEmpty());
    EXPECT_EQ(echo.sequenceNumber, 2);
    ICMPError error;
    ConstData(four, 4) >> error;
    EXPECT_TRUE(error.datagram.IsEmpty());

    byte room[16];
    struct Row {
        const char* name;
        std::string thrown;
    };
    const Row rows[] = {
        {"echo of 3", EmptyThrownBy([&] { ConstData(four, 3) >> echo; })},
        {"error of 3", EmptyThrownBy([&] { ConstData(four, 3) >> error; })},
        {"message of 3 ignoring checksum",
         EmptyThrownBy([&] {
             ICMPMessageIgnoringChecksum m;
             ConstData(four, 3) >> m;
         })},
        {"echo into 5",
         EmptyThrownBy([&] { (void)(Data(room, 5) << ICMPEcho{1, 2, ConstData(four, 2)}); })},
        {"message into 5",
         EmptyThrownBy([&] { (void)(Data(room, 5) << ICMPMessage(0, 0, ConstData(four, 2))); })},
    };
    const char* expected[] = {"ICMPEchoTooShort", "ICMPErrorTooShort", "BadICMPMessage", "ICMPEchoTooLong",
                              "ICMPMessageTooLong"};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].thrown, expected[i]);
    }
}

// A 20-byte header of a 32-byte ICMP packet from 192.168.1.2 to 10.0.0.1.
std::string SampleHeaderBytes() {
    IP4Header header;
    header.totalLength = 32;
    header.identification = 0xABCD;
    header.dontFragment = true;
    header.fragmentOffset = 0x123;
    header.timeToLive = 60;
    header.protocol = 1;
    header.source = 0xC0A80102;
    header.destination = 0x0A000001;
    byte area[20];
    Data rest = Data(area, sizeof area) << header;
    EXPECT_EQ(rest.Length(), 0u);
    return std::string(reinterpret_cast<char*>(area), 20);
}

TEST(IP4Header, WritesAndReadsTheRFC791Layout) {
    std::string bytes = SampleHeaderBytes();
    const std::string expected("\x45\x00\x00\x20\xAB\xCD\x41\x23\x3C\x01\x00\x00\xC0\xA8\x01\x02\x0A\x00\x00\x01", 20);
    EXPECT_EQ(bytes.substr(0, 10), expected.substr(0, 10));
    EXPECT_EQ(bytes.substr(12), expected.substr(12));
    EXPECT_EQ(IP4Checksum(Bytes(bytes)), 0);

    IP4Header back;
    ConstData rest = Bytes(bytes) >> back;
    EXPECT_TRUE(rest.IsEmpty());
    EXPECT_TRUE(back.options.IsEmpty());
    EXPECT_TRUE(back.dontFragment);
    EXPECT_FALSE(back.moreFragments);
    EXPECT_EQ(back.fragmentOffset, 0x123);
    EXPECT_EQ(back.timeToLive, 60);
    EXPECT_EQ(back.source, 0xC0A80102u);
    EXPECT_EQ(back.destination, 0x0A000001u);
}

TEST(IP4Header, OptionsArePaddedToWords) {
    IP4Header header;
    const byte options[5] = {1, 2, 3, 4, 5};
    header.options = ConstData(options, 5);
    EXPECT_EQ(header.OptionPaddingSize(), 3u);
    EXPECT_EQ(header.HeaderSize(), 28u);
    byte area[28];
    std::fill(std::begin(area), std::end(area), 0xEE);
    Data(area, sizeof area) << header;
    EXPECT_EQ(area[0], 0x47);
    EXPECT_EQ(ConstData(area + 20, 8), ConstData("\x01\x02\x03\x04\x05\x00\x00\x00", 8));
    EXPECT_EQ(ThrownBy([&] { (void)(Data(area, 27) << header); }), "IP4PacketTooLong");
    IP4Header back;
    ConstData(area, 28) >> back;
    EXPECT_EQ(back.options.Length(), 8u);
}

TEST(IP4Header, RefusesWhatIsNotAnIPv4Header) {
    std::string good = SampleHeaderBytes();
    struct Row {
        const char* name;
        std::string bytes;
    };
    std::string version6 = good;
    version6[0] = 0x65;
    std::string length4 = good;
    length4[0] = 0x44;
    std::string length6 = good;  // 24 bytes claimed, 20 given
    length6[0] = 0x46;
    const Row rows[] = {
        {"19 bytes", good.substr(0, 19)}, {"version 6", version6}, {"header length 4", length4},
        {"header beyond the bytes", length6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IP4Header header;
        EXPECT_EQ(ThrownBy([&] { Bytes(row.bytes) >> header; }), "BadIP4Packet");
    }
}

TEST(IP4Packet, TotalLengthDecidesUnlessIgnored) {
    IP4Packet packet;
    packet.header.protocol = 1;
    packet.header.timeToLive = 64;
    const byte data[12] = {8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    packet.data = ConstData(data, 12);
    packet.SetTotalLength();
    EXPECT_EQ(packet.header.totalLength, 32);
    byte area[40] = {};
    Data rest = Data(area, sizeof area) << packet;
    EXPECT_EQ(rest.Length(), 8u);
    EXPECT_EQ(ThrownBy([&] { (void)(Data(area, 31) << packet); }), "IP4PacketTooLong");

    IP4Packet back;
    ConstData after = ConstData(area, 40) >> back;
    EXPECT_EQ(after.Length(), 8u);
    EXPECT_EQ(back.data, ConstData(data, 12));

    // Cut short: the total length is not there.
    EXPECT_EQ(ThrownBy([&] { ConstData(area, 30) >> back; }), "IP4PacketTooLong");
    IP4PacketIgnoringLength tolerant;
    ConstData(area, 30) >> tolerant;
    EXPECT_EQ(tolerant.data.Length(), 10u);

    area[8] ^= 1;  // the time-to-live, under the checksum
    EXPECT_EQ(ThrownBy([&] { ConstData(area, 40) >> back; }), "BadIP4Packet");
    EXPECT_NO_THROW(ConstData(area, 40) >> tolerant);
}

TEST(IPAddressText, DottedDecimalBothWays) {
    EXPECT_EQ(TextToIPAddress("10.0.0.1"), 0x0A000001u);
    EXPECT_EQ(IPAddressToText(0x0A000001u), "10.0.0.1");
    EXPECT_EQ(IPAddressToText(0), "0.0.0.0");
    EXPECT_EQ(ThrownBy([] { TextToIPAddress("1234567890123456"); }), "NotAnIPAddress");
}

TEST(ICMPSocket, ReceiveTimesOutWithTheBufferUnchanged) {
    AutoICMPSocket socket(UnixPlatform::OpenICMPSocket());
    // Nothing else may reach this socket: the loopback of a fresh namespace
    // is not needed, since a raw socket only sees ICMP and the 30 ms window
    // is measured, not asserted exactly.
    UnixPlatform::SetReceiveTimeout(socket.Get(), TimeInterval::Milliseconds(30));
    byte area[1000];
    Buffer buffer(Data(area, sizeof area));
    auto start = std::chrono::steady_clock::now();
    // Another program's ICMP traffic may arrive; read until a time-out.
    for (int i = 0; i < 100; ++i) {
        buffer.Rewind();
        UnixPlatform::Receive(socket.Get(), buffer);
        if (buffer.UsedLength() == 0) break;
        start = std::chrono::steady_clock::now();
    }
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(buffer.UsedLength(), 0u);
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));

    UnixPlatform::SetReceiveTimeout(socket.Get(), TimeInterval(0));
    start = std::chrono::steady_clock::now();
    buffer.Rewind();
    UnixPlatform::Receive(socket.Get(), buffer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(UnixPlatform::ICMPProcessIdentifier(), UnixPlatform::ICMPProcessIdentifier());
    EXPECT_THROW(UnixPlatform::SetOutgoingTimeToLive(-1, 3), SocketError);
}

}  // namespace
