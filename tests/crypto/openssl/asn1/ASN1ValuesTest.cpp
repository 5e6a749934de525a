/*
 * These tests check the makers and readers of ASN.1 values against fixed texts, against each other
 * and against the openssl command. Times are built from raw text, so malformed ones reach the
 * reader too, while attributes are encoded, written to a temporary file and compared with the
 * lines that openssl asn1parse prints. The revocation and key identifier tests build a list in
 * memory, a new one for each test, and add entries and extensions to it step by step, so their
 * checks depend on what was added before.
 */
#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/openssl/asn1/AutoASN1BitString.h"
#include "crypto/openssl/asn1/AutoASN1Integer.h"
#include "crypto/openssl/asn1/AutoASN1OctetString.h"
#include "crypto/openssl/asn1/AutoASN1UTCTime.h"
#include "crypto/openssl/pkcs7/AutoX509Attribute.h"
#include "crypto/openssl/certificates/AutoX509_CRL_INFO.h"
#include "crypto/openssl/OpenSSLError.h"
#include "support/TestSupport.h"

namespace {

// Length alone picks the type: 15 characters make a GeneralizedTime, any other length a UTCTime.
// So "0912312359+0100" goes in as the former and "20091231235959.5Z", with 17, as the latter.
// ASN1_STRING_set does not look at the text, which lets the malformed rows through to the reader.
AutoASN1UTCTime TimeText(const std::string& text) {
    AutoASN1UTCTime time(ASN1_STRING_type_new(text.size() == 15 ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME));
    EXPECT_EQ(ASN1_STRING_set(time, text.data(), static_cast<int>(text.size())), 1);
    return time;
}

TEST(ReadASN1_TIME, TheTwoFormsAndTheirRefusals) {
    struct Row {
        const char* text;
        uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // year 0: refused
    };
    // Two-digit years turn at 50: 49 is 2049 and 50 is 1950. The leap day is checked against the
    // full year, so 29 February passes in 2000, which divides by 400, and is refused in 2100.
    const Row rows[] = {
        {"491231235959Z", 2049, 12, 31, 23, 59, 59},
        {"500101000000Z", 1950, 1, 1, 0, 0, 0},
        {"20380119031408Z", 2038, 1, 19, 3, 14, 8},
        {"19991231235959Z", 1999, 12, 31, 23, 59, 59},
        {"000229120000Z", 2000, 2, 29, 12, 0, 0},
        {"21000101000000Z", 2100, 1, 1, 0, 0, 0},
        {"010229120000Z", 0},    // 29 February 2001
        {"21000229000000Z", 0},  // 2100 is no leap year
        {"091231246000Z", 0},    // hour 24
        {"091231235960Z", 0},    // second 60
        {"091131235959Z", 0},    // 31 November
        {"091300235959Z", 0},    // month 13
        {"091200235959Z", 0},    // day 0
        {"0912312359Z", 0},      // no seconds
        {"091231235959+0100", 0},
        {"0912312359+0100", 0},
        {"20091231235959.5Z", 0},  // fractional seconds
        {"091231235959A", 0},
        {"09123A235959Z", 0},
        {"0912312359590", 0},
        {"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        AutoASN1UTCTime time = TimeText(row.text);
        // A refused row holds no fields to compare, so the pass ends with the exception.
        if (row.year == 0) {
            EXPECT_THROW(ReadASN1_TIME(time), InvalidASN1_TIME);
            continue;
        }
        TimeObject read = ReadASN1_TIME(time);
        EXPECT_EQ(read.date.year, row.year);
        EXPECT_EQ(static_cast<uint32_t>(read.date.month), row.month);
        EXPECT_EQ(read.date.day, row.day);
        EXPECT_EQ(read.time.hour, row.hour);
        EXPECT_EQ(read.time.minute, row.minute);
        EXPECT_EQ(read.time.second, row.second);
        // The accepted texts end in Z, so the time read is in UTC.
        EXPECT_EQ(read.zone.Offset(), 0);
    }
    EXPECT_THROW(ReadASN1_TIME(nullptr), InvalidASN1_TIME);
    EXPECT_STREQ(InvalidASN1_TIME().what(), "InvalidASN1_TIME");  // nothing queued by a refused text
}

// The makers encode the moment, and the reader reads it back.
TEST(ReadASN1_TIME, ReadsWhatTheMakersEncode) {
    TimeObject civil;
    civil.date = DateRecord{19, Month::January, 2038};
    civil.time = TimeOfDay{3, 14, 8};
    AutoASN1UTCTime made = NewASN1UTCTime(civil);
    // UTCTime covers 1950 to 2049, so 2038 gets the two-digit form; the year 2061 below needs the
    // four digits of a GeneralizedTime.
    EXPECT_EQ(ASN1_STRING_type(made), V_ASN1_UTCTIME);
    EXPECT_EQ(MakeString(AsConstData(made)), "380119031408Z");
    EXPECT_TRUE(ReadASN1_TIME(made) == civil);

    civil.date = DateRecord{1, Month::March, 2061};
    civil.zone = TimeZone(3600);  // 01:00 at +0100 is midnight UTC
    civil.time = TimeOfDay{1, 0, 0};
    AutoASN1UTCTime late = NewASN1UTCTime(civil);
    EXPECT_EQ(MakeString(AsConstData(late)), "20610301000000Z");

    AutoASN1UTCTime now = NewASN1UTCTimeNow();
    // A plain number is taken as seconds from the present moment, here one day.
    AutoASN1UTCTime tomorrow = NewASN1UTCTime(86400L);
    int days = 0, seconds = 0;
    // The difference comes as whole days and the seconds left over, so the two are joined again
    // before the comparison.
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, now, tomorrow), 1);
    EXPECT_EQ(days * 86400 + seconds, 86400);
}

TEST(ASN1Values, BitsIntegersAndOctetStrings) {
    AutoASN1BitString bits = NewASN1BitString();
    // Bit 0 is the highest bit of the first byte. Bit 9 is therefore bit 1 of the second byte,
    // 0x80 >> 1 = 0x40, and setting it makes the string two bytes long.
    SetBit(bits, 9, true);
    ASSERT_EQ(ASN1_STRING_length(bits), 2);
    EXPECT_EQ(ASN1_STRING_get0_data(bits)[1], 0x40);
    EXPECT_TRUE(GetBit(bits, 9));
    EXPECT_FALSE(GetBit(bits, 8));
    // A bit past the end reads as not set, and so does any bit of a null string.
    EXPECT_FALSE(GetBit(bits, 100));
    EXPECT_FALSE(GetBit(nullptr, 0));
    SetBit(bits, 0, true);
    EXPECT_EQ(ASN1_STRING_get0_data(bits)[0], 0x80);
    // 2147483648 is one more than the largest int, the type OpenSSL takes for the bit number. It
    // is refused, not wrapped to a negative one.
    EXPECT_THROW(SetBit(bits, 2147483648ul, true), ASN1BitStringSetBitFailed);

    AutoASN1Integer integer = NewASN1Integer(-123456789L);
    EXPECT_EQ(AsLong(integer), -123456789L);
    Set(integer, 7);
    EXPECT_EQ(AsLong(integer), 7);
    EXPECT_NE(NewASN1Integer().Get(), nullptr);

    AutoASN1OctetString octets = NewASN1OctetString(ConstData("12345"));
    ConstData view = AsConstData(octets);
    EXPECT_EQ(view.Length(), 5u);
    // The view points into the string's own bytes, so it holds only while octets lives and keeps
    // its value.
    EXPECT_EQ(view.Start(), ASN1_STRING_get0_data(octets));
    AutoASN1OctetString copy = DuplicateASN1OctetString(octets);
    EXPECT_EQ(ASN1_OCTET_STRING_cmp(copy, octets), 0);
    // Empties the copy; a string of length zero is still a string, unlike the wrapper below that
    // was moved from and holds none.
    SetOctetString(copy, ConstData());
    EXPECT_TRUE(AsConstData(copy).IsEmpty());
    AutoASN1OctetString moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
}

// The lines "depth length type :value" of `openssl asn1parse` over the DER.
std::vector<std::string> Parsed(const X509_ATTRIBUTE* attribute) {
    // Encodes the attribute, lets openssl print its structure and keeps depth, content length and
    // the rest of each line. A line "0:d=0 hl=2 l= 10 cons: SEQUENCE" becomes "0 10 SEQUENCE". The
    // directory lives until the function returns, so the file is there while the command runs.
    unsigned char* der = nullptr;
    int length = i2d_X509_ATTRIBUTE(attribute, &der);
    EXPECT_GT(length, 0);
    testsupport::TempDir dir;
    testsupport::WriteWholeFile(dir / "a.der", std::string(reinterpret_cast<char*>(der), static_cast<size_t>(length)));
    OPENSSL_free(der);
    testsupport::ProcessResult result =
        testsupport::RunCommand("openssl asn1parse -inform DER -in " + testsupport::ShellQuote(dir / "a.der"));
    EXPECT_EQ(result.exitCode, 0);
    std::vector<std::string> lines;
    const std::regex field(R"(d=(\d+)\s+hl=\s*\d+\s+l=\s*(\d+)\s+(?:prim|cons):\s+(.*?)\s*$)");
    std::istringstream in(result.output);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        // Output that is not a line of the structure is skipped and cannot shift the comparison.
        if (!std::regex_search(line, match, field)) continue;
        // openssl pads its columns with spaces; runs of them shrink to one so that the expected
        // texts need no padding. This applies to a printed value as well.
        std::string rest = std::regex_replace(match[3].str(), std::regex(R"(\s+)"), " ");
        lines.push_back(match[1].str() + " " + match[2].str() + " " + rest);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(X509Attribute, MakersAsOpenSSLParsesThem) {
    // The lengths add up from the inside: the BOOLEAN takes 2 + 1 bytes, so the SET holds 3; the
    // identifier takes 2 + 3 and the SET 2 + 3, so the SEQUENCE holds 10.
    EXPECT_EQ(Parsed(NewBooleanX509Attribute(NID_commonName, true)),
              (Lines{"0 10 SEQUENCE", "1 3 OBJECT :commonName", "1 3 SET", "2 1 BOOLEAN :255"}));
    EXPECT_EQ(Parsed(NewBooleanX509Attribute(NID_commonName, false)),
              (Lines{"0 10 SEQUENCE", "1 3 OBJECT :commonName", "1 3 SET", "2 1 BOOLEAN :0"}));
    // An empty value is still encoded, as an OCTET STRING of length 0 and not as an empty SET.
    EXPECT_EQ(Parsed(NewOctetStringX509Attribute(NID_commonName, ConstData())),
              (Lines{"0 9 SEQUENCE", "1 3 OBJECT :commonName", "1 2 SET", "2 0 OCTET STRING"}));
    EXPECT_EQ(Parsed(NewOctetStringX509Attribute(NID_commonName, ConstData("abc"))),
              (Lines{"0 12 SEQUENCE", "1 3 OBJECT :commonName", "1 5 SET", "2 3 OCTET STRING :abc"}));
    EXPECT_EQ(Parsed(ContentTypeAttribute(NID_pkcs7_data)),
              (Lines{"0 24 SEQUENCE", "1 9 OBJECT :contentType", "1 11 SET", "2 9 OBJECT :pkcs7-data"}));
    EXPECT_EQ(Parsed(SigningTimeAttribute(TimeText("380119031408Z"))),
              (Lines{"0 28 SEQUENCE", "1 9 OBJECT :signingTime", "1 15 SET", "2 13 UTCTIME :380119031408Z"}));
    EXPECT_EQ(Parsed(NewX509Attribute(NID_pkcs9_signingTime, TimeText("20610301000000Z"))),
              (Lines{"0 30 SEQUENCE", "1 9 OBJECT :signingTime", "1 17 SET", "2 15 GENERALIZEDTIME :20610301000000Z"}));
    // The first byte is zero, so the length is passed explicitly; a digest is binary and must not
    // end there. asn1parse shows such bytes as a hex dump.
    const byte digest[] = {0x00, 0xab, 0x10};
    AutoX509Attribute message = MessageDigestAttribute(OpenSSLHashValue(ConstData(digest, 3u)));
    EXPECT_EQ(Parsed(message),
              (Lines{"0 18 SEQUENCE", "1 9 OBJECT :messageDigest", "1 5 SET", "2 3 OCTET STRING [HEX DUMP]:00AB10"}));
    EXPECT_EQ(Parsed(DuplicateX509Attribute(message)), Parsed(message));
    EXPECT_NE(NewX509Attribute().Get(), nullptr);
}

TEST(X509Attribute, AFailedMakerLeavesTheValueWithTheCaller) {
    AutoASN1OctetString octets = NewASN1OctetString(ConstData("kept"));
    // A negative NID belongs to no object, so no attribute can be made.
    EXPECT_THROW(NewX509Attribute(NID_undef - 5, std::move(octets)), NewX509AttributeFailed);
    // The failed call may leave entries in the thread's error queue, where a later test could find
    // them.
    ERR_clear_error();
    // The argument freed the string (LeakSanitizer watches); a made
    // attribute takes it over.
    AutoASN1OctetString taken = NewASN1OctetString(ConstData("taken"));
    AutoX509Attribute attribute = NewX509Attribute(NID_commonName, std::move(taken));
    // The attribute now owns the string, and the emptied wrapper keeps it from being freed twice.
    EXPECT_TRUE(taken.IsEmpty());
}

// A CRL built in memory (unsigned: the revocation test reads the body only).
class CRLBody : public ::testing::Test {
protected:
    void SetUp() override { m_crl = X509_CRL_new(); }
    void TearDown() override { X509_CRL_free(m_crl); }

    // Appends an entry, so the order of the calls is the order in the list. The serial number is
    // copied into the entry, and number frees its own at the end.
    void Revoke(long serial, bool criticalEntryExtension) {
        X509_REVOKED* entry = X509_REVOKED_new();
        AutoASN1Integer number = NewASN1Integer(serial);
        X509_REVOKED_set_serialNumber(entry, number);
        if (criticalEntryExtension) {
            AutoASN1Integer reason = NewASN1Integer(1);
            ASN1_ENUMERATED* code = ASN1_ENUMERATED_new();
            ASN1_ENUMERATED_set(code, 1);
            // The value is encoded into the entry at once, so code is freed right after. The 1
            // marks the extension critical.
            X509_REVOKED_add1_ext_i2d(entry, NID_crl_reason, code, 1, 0);
            ASN1_ENUMERATED_free(code);
        }
        // The list takes over the entry, which is freed with it in TearDown.
        X509_CRL_add0_revoked(m_crl, entry);
    }
    bool Revokes(long serial) { return RevokesSerialNumber(m_crl, NewASN1Integer(serial)); }

    X509_CRL* m_crl = nullptr;
};

TEST_F(CRLBody, RevokesOnlyWhatNoCriticalExtensionClouds) {
    Revoke(5, false);
    Revoke(7, true);
    Revoke(9, false);
    Revoke(9, true);  // a second entry of 9: only the first counts
    // The pair of 9 turned round: here the critical entry comes first, so 11 does not count as
    // revoked although a plain entry follows.
    Revoke(11, true);
    Revoke(11, false);
    EXPECT_FALSE(Revokes(4));
    EXPECT_TRUE(Revokes(5));
    EXPECT_FALSE(Revokes(7));
    EXPECT_TRUE(Revokes(9));
    EXPECT_FALSE(Revokes(11));
    EXPECT_FALSE(RevokesSerialNumber(nullptr, NewASN1Integer(5)));
    // Without the extension the result is empty and nothing is thrown.
    EXPECT_TRUE(KeyIDExtension(m_crl).IsEmpty());

    // A critical extension of the body: nothing is revoked through this test.
    ASN1_INTEGER* number = ASN1_INTEGER_new();
    ASN1_INTEGER_set(number, 3);
    X509_EXTENSION* critical = X509V3_EXT_i2d(NID_crl_number, 1, number);
    ASN1_INTEGER_free(number);
    AddExtension(m_crl, critical);
    // AddExtension leaves the extension with the caller, so it is freed here.
    X509_EXTENSION_free(critical);
    // The same serial number was revoked a few lines above; only the critical extension of the
    // list has changed the answer.
    EXPECT_FALSE(Revokes(5));
}

TEST_F(CRLBody, KeyIdentifierExtension) {
    EXPECT_TRUE(KeyIDExtension(nullptr).IsEmpty());
    AUTHORITY_KEYID* id = AUTHORITY_KEYID_new();
    // The key identifier becomes part of id, so AUTHORITY_KEYID_free releases both once the
    // extension holds the encoded bytes.
    id->keyid = ASN1_OCTET_STRING_new();
    ASN1_OCTET_STRING_set(id->keyid, reinterpret_cast<const unsigned char*>("\x01\x02\x03"), 3);
    X509_EXTENSION* extension = X509V3_EXT_i2d(NID_authority_key_identifier, 0, id);
    AUTHORITY_KEYID_free(id);
    AddExtension(m_crl, extension);
    AutoAuthorityKeyID read = KeyIDExtension(m_crl);
    ASSERT_FALSE(read.IsEmpty());
    EXPECT_EQ(MakeString(AsConstData(read.Get()->keyid)), "\x01\x02\x03");
    // The extension can be added again because the first call did not take it over. With two in
    // the list the reader picks neither and returns empty.
    AddExtension(m_crl, extension);  // twice: no single identifier
    X509_EXTENSION_free(extension);
    EXPECT_TRUE(KeyIDExtension(m_crl).IsEmpty());
    // The holder takes over the new body and frees it at the end of the test.
    AutoX509_CRL_INFO body(X509_CRL_INFO_new());
    EXPECT_FALSE(body.IsEmpty());
}

}  // namespace
