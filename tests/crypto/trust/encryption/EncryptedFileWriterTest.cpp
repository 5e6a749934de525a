// "##SE001" containers: the header bytes in their fixed order, the 1024-byte
// OCTET STRING pieces at the sizes where they change, chunk-split
// invariance, fresh IVs per container, and the plaintext back from
// `openssl cms -decrypt` over the container without its 8 signature bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../TestPKI.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/trust/encryption/EncryptedFileWriter.h"
#include "foundation/streams/StringReceiver.h"

namespace {

using cryptotest::TestPKI;

const std::string cAESPrefix("\x30\x1D\x06\x09\x60\x86\x48\x01\x65\x03\x04\x01\x2A\x04\x10", 15);

struct Parsed {
    std::string iv;
    std::vector<size_t> pieces;  // lengths in order
    bool wellClosed = false;
};

// Reads the content pieces that follow the content algorithm.
Parsed Parse(const std::string& container) {
    Parsed parsed;
    const size_t at = container.find(cAESPrefix);
    if (at == std::string::npos) return parsed;
    parsed.iv = container.substr(at + cAESPrefix.size(), 16);
    size_t p = at + cAESPrefix.size() + 16;
    if (container.compare(p, 2, "\xA0\x80", 2) != 0) return parsed;
    p += 2;
    while (p < container.size() && static_cast<unsigned char>(container[p]) == 0x04) {
        const unsigned char first = static_cast<unsigned char>(container[p + 1]);
        size_t length = first;
        size_t header = 2;
        if (first == 0x81) {
            length = static_cast<unsigned char>(container[p + 2]);
            header = 3;
        } else if (first == 0x82) {
            length = static_cast<unsigned char>(container[p + 2]) * 256u + static_cast<unsigned char>(container[p + 3]);
            header = 4;
        }
        parsed.pieces.push_back(length);
        p += header + length;
    }
    parsed.wellClosed = container.substr(p) == std::string(10, '\0');
    return parsed;
}

class EncryptedFileWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->MakeKey("recipient", true);
        pki->SelfSigned("recipient", "/CN=Report Recipient", cryptotest::cLeaf);
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    // The container of the plaintext, fed in pieces of the given size (0: whole).
    static std::string Write(const std::string& plaintext, size_t piece = 0) {
        AutoX509 recipient = pki->Load("recipient");
        std::string out;
        StringReceiver sink(out);
        EncryptedFileWriter writer;
        DataReceiver& head = writer(sink, recipient, EVP_aes_256_cbc());
        head.Start();
        if (piece == 0) {
            head.Receive(ConstData(plaintext));
        } else {
            for (size_t i = 0; i < plaintext.size(); i += piece) head.Receive(ConstData(plaintext.substr(i, piece)));
        }
        head.ReceiveEnd();
        return out;
    }
    static TestPKI* pki;
};

TestPKI* EncryptedFileWriterTest::pki = nullptr;

TEST_F(EncryptedFileWriterTest, HeaderBytesInOrder) {
    const std::string container = Write("##SC001 compressed bytes");
    const std::string expected = std::string("##SE001\0", 8) + "\x30\x80" +
                                 std::string("\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x03", 11) + "\xA0\x80\x30\x80" +
                                 std::string("\x02\x01\x00", 3) + "\x31";
    ASSERT_GE(container.size(), expected.size());
    EXPECT_EQ(container.substr(0, expected.size()), expected);
    const size_t algorithm = container.find(cAESPrefix);
    ASSERT_NE(algorithm, std::string::npos);
    const std::string dataType = std::string("\x30\x80\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01", 13);
    EXPECT_EQ(container.substr(algorithm - dataType.size(), dataType.size()), dataType);
    // openssl reads the whole structure (BER, indefinite lengths).
    testsupport::WriteWholeFile(pki->Path("c.der"), container.substr(8));
    EXPECT_NE(pki->Output("openssl asn1parse -inform DER -in c.der").find("pkcs7-envelopedData"), std::string::npos);
}

TEST_F(EncryptedFileWriterTest, OpenSSLDecryptsThePlaintext) {
    std::string plaintext = "##SC001";
    for (int i = 0; i < 3000; ++i) plaintext += static_cast<char>(i * 7);
    for (size_t piece : {size_t(0), size_t(1), size_t(1000)}) {
        SCOPED_TRACE(piece);
        testsupport::WriteWholeFile(pki->Path("f"), Write(plaintext, piece));
        pki->Run("tail -c +9 f | openssl cms -decrypt -inform DER -recip recipient.pem -inkey recipient.key -out plain");
        EXPECT_EQ(testsupport::ReadWholeFile(pki->Path("plain")), plaintext);
    }
}

TEST_F(EncryptedFileWriterTest, PiecesAtTheirBoundaries) {
    struct Row {
        size_t plaintext;
        std::vector<size_t> pieces;
    };
    const Row rows[] = {
        {0, {16}},          {1008, {1024}},      {1023, {1024}},     {1024, {1024, 16}},
        {200, {208}},       {500, {512}},        {5000, {1024, 1024, 1024, 1024, 912}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.plaintext);
        const std::string plaintext(row.plaintext, 'x');
        const Parsed whole = Parse(Write(plaintext));
        EXPECT_EQ(whole.pieces, row.pieces);
        EXPECT_TRUE(whole.wellClosed);
        const std::string byteWise = Write(plaintext, 1);
        EXPECT_EQ(Parse(byteWise).pieces, row.pieces);
        EXPECT_EQ(byteWise.size(), Write(plaintext).size());
    }
    // The byte forms of the piece lengths.
    const std::string c208 = Write(std::string(200, 'x'));
    EXPECT_NE(c208.find(std::string("\x04\x81\xD0", 3)), std::string::npos);
    const std::string c512 = Write(std::string(500, 'x'));
    EXPECT_NE(c512.find(std::string("\x04\x82\x02\x00", 4)), std::string::npos);
}

TEST_F(EncryptedFileWriterTest, EveryContainerHasItsOwnKeyAndIV) {
    AutoX509 recipient = pki->Load("recipient");
    std::string first, second;
    StringReceiver sink;
    EncryptedFileWriter writer;
    DataReceiver& head = writer(sink(first), recipient, EVP_aes_256_cbc());
    StartReceiveAndEnd(head, ConstData("same plaintext"));
    sink(second);
    StartReceiveAndEnd(head, ConstData("same plaintext"));
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(Parse(first).iv, Parse(second).iv);
    EXPECT_NE(first, second);
    // The content key: each decrypts with the recipient key, and the encrypted
    // keys differ.
    for (const std::string* container : {&first, &second}) {
        testsupport::WriteWholeFile(pki->Path("k.der"), container->substr(8));
        EXPECT_EQ(pki->Output("openssl cms -decrypt -inform DER -in k.der -recip recipient.pem -inkey recipient.key"),
                  "same plaintext");
    }
    const size_t set = first.find('\x31', 8);
    EXPECT_NE(first.substr(set, first.find(cAESPrefix) - set), second.substr(set, second.find(cAESPrefix) - set));
}

}  // namespace
