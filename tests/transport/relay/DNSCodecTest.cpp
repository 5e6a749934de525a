// The DNS message codec: names with compression pointers, their walks and
// limits, the header, questions, records and record data.
#include <gtest/gtest.h>

#include <string>

#include "foundation/bytes/ByteOrder.h"
#include "runtime/ThrownBy.h"
#include "transport/relay/DNSMessageHeader.h"
#include "transport/relay/DNSName.h"
#include "transport/relay/DNSNameCompressor.h"
#include "transport/relay/DNSRecord.h"

namespace {

using testexception::ThrownBy;

ConstData Bytes(const std::string& text) { return ConstData(text); }
std::string Text(ConstData data) { return MakeString(data); }

DNSName NameAt(const std::string& message, uint32_t offset) { return DNSName(Bytes(message), offset); }

TEST(DNSName, SkippingAndReadingRefuseWhatIsNotAName) {
    struct Row {
        const char* what;
        std::string message;
        uint32_t offset;
        const char* skipThrows;
        const char* readThrows;
    };
    const Row rows[] = {
        {"root", std::string("\0", 1), 0, "", ""},
        {"labels", std::string("\1a\1b\0", 5), 0, "", ""},
        {"label running past the end", std::string("\3ab", 3), 0, "BadDNSCompressedName", "BadDNSName"},
        {"label without a byte after it", std::string("\2ab", 3), 0, "BadDNSCompressedName", ""},
        {"length byte 64", std::string("\x40xyz\0", 5), 0, "BadDNSCompressedName", "BadDNSName"},
        {"length byte 191", std::string("\xBFxyz\0", 5), 0, "BadDNSCompressedName", "BadDNSName"},
        {"half a pointer", std::string("\1a\xC0", 3), 0, "BadDNSCompressedName", ""},
        {"pointer to a pointer", std::string("\xC0\x02\xC0\x00", 4), 0, "", "BadDNSName"},
        {"pointer to the message end", std::string("\xC0\x02", 2), 0, "", "BadDNSName"},
        {"forward pointer", std::string("\xC0\x02\1a\0", 5), 0, "", ""},
        {"nothing", std::string(), 0, "BadDNSCompressedName", "BadDNSName"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ConstData message = Bytes(row.message);
        EXPECT_EQ(ThrownBy([&] { SkipDNSCompressedName(message.Start(), message.End()); }), row.skipThrows);
        EXPECT_EQ(ThrownBy([&] { DNSName(message, row.offset); }), row.readThrows);
    }
}

TEST(DNSName, TextFormsAndComparisons) {
    // abc.de. at 0, then "x" and a pointer to "de" at 8, then ABC.DE. at 12.
    const std::string message("\3abc\2de\0\1x\xC0\x04\3ABC\2DE\0", 20);
    DNSName abcde = NameAt(message, 0);
    DNSName xde = NameAt(message, 8);
    DNSName upper = NameAt(message, 12);
    EXPECT_EQ(MakeString(abcde), "abc.de.");
    EXPECT_EQ(MakeString(xde), "x.de.");
    EXPECT_EQ(MakeString(DNSName()), ".");
    EXPECT_EQ(MakeString(NameAt(message, 7)), ".");
    EXPECT_EQ(Text(abcde.HeadComponent()), "abc");
    EXPECT_EQ(MakeString(xde.TailComponents()), "de.");
    EXPECT_TRUE(xde.TailComponents() == abcde.TailComponents());
    EXPECT_TRUE(Identical(xde.TailComponents(), abcde.TailComponents()));

    EXPECT_TRUE(abcde == upper);
    EXPECT_FALSE(abcde == xde);
    EXPECT_FALSE(abcde < upper);
    EXPECT_FALSE(upper < abcde);
    EXPECT_TRUE(abcde < xde);
    // Compared from the first label on: "de" sorts after "abc".
    EXPECT_FALSE(xde.TailComponents() < abcde);
    EXPECT_TRUE(abcde < xde.TailComponents());
    EXPECT_TRUE(DNSName() < abcde);

    struct Row {
        const char* text;
        bool equal;
    };
    const Row rows[] = {{"abc.de", true},  {"abc.de.", true}, {"ABC.De", true}, {"abc.d", false},
                        {"abc.def", false}, {"abcde", false},  {"abc", false},   {"abc.de.x", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(abcde == ConstData(row.text), row.equal);
    }
}

TEST(DNSName, ALoopEndsAfter255Labels) {
    // "a" followed by a pointer back to itself.
    const std::string message("\1a\xC0\x00", 4);
    DNSName loop = NameAt(message, 0);
    // 300 labels "a": as long as the loop's walk.
    std::string other;
    std::string dotted;
    for (int i = 0; i < 300; ++i) {
        other += "\1a";
        dotted += "a.";
    }
    other += std::string("\0", 1);
    byte space[2000];
    DNSNameCompressor compressor(Data(space, sizeof space));
    EXPECT_EQ(ThrownBy([&] { MakeString(loop); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { (void)(loop == NameAt(other, 0)); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { (void)(loop == NameAt(message, 0)); }), "");  // the same position
    EXPECT_EQ(ThrownBy([&] { (void)(loop == ConstData(dotted)); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { (void)(Data(space, sizeof space) << loop); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { compressor.Compress(Data(space, sizeof space), loop); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { compressor.Compress(Data(space, sizeof space), NameAt(other, 0), 0); }), "BadDNSName");
}

TEST(DNSName, WritersOfDottedTexts) {
    byte space[300];
    struct Row {
        const char* text;
        bool absolute;
        std::string expected;  // or the exception's name
    };
    const Row rows[] = {
        {"abc.de.", true, std::string("\3abc\2de\0", 8)},
        {"abc.de", true, std::string("\3abc\2de\0", 8)},
        {"", true, std::string("\0", 1)},
        {".", true, std::string("\0", 1)},
        {"abc.de.", false, std::string("\3abc\2de", 7)},
        {"", false, ""},
        {"a..b", true, "BadDNSName"},
        {"a..b", false, "BadDNSName"},
        {".a", true, "BadDNSName"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::string got;
        std::string thrown = ThrownBy([&] {
            Data rest = row.absolute ? WriteAbsoluteDNSName(Data(space, sizeof space), row.text)
                                     : WriteRelativeDNSName(Data(space, sizeof space), row.text);
            got.assign(reinterpret_cast<char*>(space), rest.Start() - space);
        });
        EXPECT_EQ(thrown.empty() ? got : thrown, row.expected);
    }
    EXPECT_EQ(ThrownBy([&] { WriteDNSNameComponent(Data(space, sizeof space), std::string(63, 'x')); }), "");
    EXPECT_EQ(ThrownBy([&] { WriteDNSNameComponent(Data(space, sizeof space), std::string(64, 'x')); }), "BadDNSName");
    EXPECT_EQ(ThrownBy([&] { WriteDNSNameComponent(Data(space, 3), "abc"); }), "DNSNameTooLong");
}

TEST(DNSNameCompressor, PointsAtSuffixesWrittenBefore) {
    byte names[64];
    Data namesRest = WriteAbsoluteDNSName(Data(names, sizeof names), "a.b.c");
    namesRest = WriteAbsoluteDNSName(namesRest, "d.b.c");
    namesRest = WriteAbsoluteDNSName(namesRest, "A.B.C");
    ConstData source(names, namesRest.Start());
    byte space[64];
    DNSNameCompressor compressor(Data(space, sizeof space));
    Data rest = compressor.Compress(Data(space, sizeof space), DNSName(source, 0));
    rest = compressor.Compress(rest, DNSName(source, 7));
    rest = compressor.Compress(rest, DNSName(source, 14));
    const std::string expected("\1a\1b\1c\0" "\1d\xC0\x02" "\xC0\x00", 13);
    EXPECT_EQ(Text(ConstData(space, rest.Start())), expected);
}

TEST(DNSNameCompressor, NamesBeyond16KAreNeverPointedAt) {
    static byte space[20000];
    byte names[16];
    Data namesRest = WriteAbsoluteDNSName(Data(names, sizeof names), "x.y");
    DNSName name(ConstData(names, namesRest.Start()), 0);
    DNSNameCompressor compressor(Data(space, sizeof space));
    Data late(space + 16384, space + sizeof space);
    Data rest = compressor.Compress(late, name);
    rest = compressor.Compress(rest, name);
    EXPECT_EQ(Text(ConstData(late.Start(), rest.Start())), std::string("\1x\1y\0\1x\1y\0", 10));
}

TEST(DNSMessageHeader, FlagWordBothWays) {
    const std::string bytes("\x12\x34\xFF\xFF\0\1\0\2\0\3\0\4", 12);
    DNSMessageHeader header;
    Bytes(bytes) >> header;
    EXPECT_EQ(header.id, 0x1234);
    EXPECT_TRUE(header.isResponse && header.authoritativeAnswer && header.truncated && header.recursionDesired &&
                header.recursionAvailable);
    EXPECT_EQ(header.opcode, 15);
    EXPECT_EQ(header.responseCode, 15);
    EXPECT_EQ(header.additionalCount, 4);
    byte out[12];
    Data(out, sizeof out) << header;
    // Bits 6 to 4 are written as 0.
    EXPECT_EQ(Text(ConstData(out, 12)), std::string("\x12\x34\xFF\x8F\0\1\0\2\0\3\0\4", 12));
    DNSMessageHeader same;
    ConstData(out, 12) >> same;
    EXPECT_EQ(same.responseCode, 15);
    EXPECT_EQ(ThrownBy([&] { Bytes(bytes.substr(0, 11)) >> header; }), "BadDNSMessageHeader");
    EXPECT_EQ(ThrownBy([&] { (void)(Data(out, 11) << header); }), "DNSMessageHeaderTooLong");
}

TEST(DNSRecord, ReadersAndWritersOfRecordsAndData) {
    // name "a", type 33, class 1, ttl 7, 9 bytes of SRV data with target "b".
    const std::string record("\1a\0" "\0\x21\0\1\0\0\0\7\0\x09" "\0\1\0\2\0\x50\1b\0" "rest", 26);
    DNSRecord read;
    ConstData rest = Bytes(record) >> read;
    EXPECT_EQ(Text(rest), "rest");
    EXPECT_EQ(read.type, 33);
    EXPECT_EQ(read.ttl, 7u);
    DNSServiceRecordData service;
    read.data >> service;
    EXPECT_EQ(service.port, 80);
    EXPECT_EQ(Text(service.target.bytes), std::string("\1b\0", 3));
    byte out[64];
    Data written = Data(out, sizeof out) << read;
    EXPECT_EQ(Text(ConstData(out, written.Start())), record.substr(0, 22));
    EXPECT_EQ(ThrownBy([&] { (void)(Data(out, 21) << read); }), "DNSRecordTooLong");

    struct Row {
        const char* what;
        std::function<void()> call;
        const char* thrown;
    };
    DNSQuestion question;
    DNSIP4AddressRecordData address;
    DNSTavrelTTLRecordData hops;
    const Row rows[] = {
        {"record data past the end", [&] { Bytes(record.substr(0, 20)) >> read; }, "BadDNSRecord"},
        {"record without its fields", [&] { Bytes(record.substr(0, 12)) >> read; }, "BadDNSRecord"},
        {"question without type", [&] { Bytes(std::string("\1a\0\0\1\0", 6)) >> question; }, "BadDNSQuestion"},
        {"3-byte A data", [&] { Bytes("\1\2\3") >> address; }, "BadDNSIP4AddressRecordData"},
        {"5-byte SRV data", [&] { Bytes(std::string("\0\1\0\2\0", 5)) >> service; }, "BadDNSServiceRecordData"},
        {"SRV data with a bad target", [&] { Bytes(std::string("\0\1\0\2\0\3\5ab", 9)) >> service; },
         "BadDNSCompressedName"},
        {"TXT without the byte", [&] { Bytes("\x0BTavrelTTL=") >> hops; }, "BadDNSTavrelTTLRecordData"},
        {"A into 3", [&] { (void)(Data(out, 3) << address); }, "DNSIP4AddressRecordDataTooLong"},
        {"TXT into 11", [&] { (void)(Data(out, 11) << hops); }, "DNSTavrelTTLRecordDataTooLong"},
        {"SRV into 8", [&] { (void)(Data(out, 8) << service); }, "DNSServiceRecordDataTooLong"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ThrownBy(row.call), row.thrown);
    }

    EXPECT_FALSE(StartsWithTavrelTTLRecord("\x0BTavrelTTL="));
    EXPECT_TRUE(StartsWithTavrelTTLRecord(std::string("\x0BTavrelTTL=\x07", 12)));
    Data(out, sizeof out) << DNSTavrelTTLRecordData{7};
    EXPECT_EQ(Text(ConstData(out, 12)), std::string("\x0BTavrelTTL=\x07", 12));
    ConstData(out, 12) >> hops;
    EXPECT_EQ(hops.maximumTTL, 7);
}

}  // namespace
