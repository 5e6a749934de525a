// The certificate and CRL file readers and the PEM writer, over files the
// openssl command made and read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>

#include "../../TestPKI.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509Files.h"
#include "runtime/files/FileErrors.h"

namespace {

using cryptotest::TestPKI;

// The command makes the files once for the suite, and each test adds its own files to the same
// directory. The names must therefore stay distinct between tests, or one test would overwrite
// what another reads.
class X509FilesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitializeOpenSSL(false);
        pki = new TestPKI();
        pki->SelfSigned("root", "/CN=Files Root");
        pki->Issue("one", "/CN=One", "root", cryptotest::cLeaf, 11);
        pki->Issue("two", "/CN=Two", "root", cryptotest::cLeaf, 12);
        pki->Issue("three", "/CN=Three", "root", cryptotest::cLeaf, 13);
        pki->MakeCRL("list", "root");
    }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }
    static FileLocation At(const std::string& file) { return FileLocation(pki->Path(file).c_str()); }
    // Copies the name out because FirstCommonName returns a view into the certificate. Calls such
    // as Name(ReadX509File(...)) work since the temporary owner lives until the end of the full
    // expression.
    static std::string Name(X509* certificate) {
        const ConstData name = FirstCommonName(certificate);
        return std::string(name.Chars(), name.Length());
    }

    static TestPKI* pki;
};

TestPKI* X509FilesTest::pki = nullptr;

TEST_F(X509FilesTest, PEMCertificateFiles) {
    const std::string one = testsupport::ReadWholeFile(pki->Pem("one"));
    const std::string two = testsupport::ReadWholeFile(pki->Pem("two"));
    // Text ahead of the PEM block is skipped, so a commented file still reads as its certificate.
    testsupport::WriteWholeFile(pki->Path("commented_crt.dat"), "# site certificate\nissued for tests\n\n" + one);
    testsupport::WriteWholeFile(pki->Path("two_crt.dat"), one + two);
    testsupport::WriteWholeFile(pki->Path("text_crt.dat"), "no certificate here\n");
    // Called for its side effect of leaving one.der in the directory, which is read below as a
    // certificate in the wrong format.
    pki->Der("one");

    EXPECT_EQ(Name(ReadX509File(At("commented_crt.dat"))), "One");
    EXPECT_EQ(Name(ReadX509File(At("two_crt.dat"))), "One");  // the first of two
    EXPECT_THROW(ReadX509File(At("one.der")), PEMReadX509Failed);
    EXPECT_THROW(ReadX509File(At("text_crt.dat")), PEMReadX509Failed);
    // A file that cannot be opened has its own exception, distinct from one that opens but holds
    // no PEM certificate. IsValidX509File folds both into false.
    EXPECT_THROW(ReadX509File(At("missing_crt.dat")), BIO_read_filenameFailed);

    EXPECT_TRUE(IsValidX509File(At("commented_crt.dat")));
    EXPECT_FALSE(IsValidX509File(At("text_crt.dat")));
    EXPECT_FALSE(IsValidX509File(At("missing_crt.dat")));
}

TEST_F(X509FilesTest, PEMCRLFiles) {
    AutoX509_CRL crl = ReadCRLFile(At("list.pem"));
    EXPECT_EQ(X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(pki->Load("root"))), 0);
    // The file is valid PEM but holds a certificate, so the block's type and not the format causes
    // the refusal.
    EXPECT_THROW(ReadCRLFile(At("one.pem")), ReadCRLFile_Failed);
    EXPECT_THROW(ReadCRLFile(At("missing_crl.dat")), BIO_read_filenameFailed);
}

TEST_F(X509FilesTest, CertificateSetFiles) {
    AutoX509Stack stack = CreateX509Stack();
    // The temporary owner from Load is gone after each push, so the stack must hold a reference of
    // its own for the later writes to work.
    for (const char* name : {"one", "two", "three"}) PushX509(stack, pki->Load(name).Get());
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509Stack(buffer, stack);
    testsupport::WriteWholeFile(pki->Path("CertStore.dat"), bytes);

    // The file order is the DER order of the set, as asn1parse finds it.
    const std::vector<std::string> elements = pki->SetElements(bytes);
    ASSERT_EQ(elements.size(), 3u);
    // Reading keeps the order of the file. That is the sorted order and may differ from the order
    // of the pushes, hence the comparison with elements and not with the names.
    AutoX509Stack read = ReadX509StackFile(At("CertStore.dat"));
    ASSERT_EQ(read.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::string der(X509WrittenSizeBound(read.At(i)), '\0');
        Buffer out(Data(der.data(), static_cast<uint32_t>(der.size())));
        WriteX509(out, read.At(i));
        EXPECT_EQ(der, elements[i]);
    }

    const std::string empty = pki->Dir() / "empty";
    ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
    // An empty file opens and then fails as a set, while the missing path below fails as a file
    // error.
    testsupport::WriteWholeFile(empty + "/CertStore.dat", "");
    EXPECT_THROW(ReadX509StackFile(FileLocation((empty + "/CertStore.dat").c_str())), ReadX509StackFailed);
    EXPECT_THROW(ReadX509StackFile(At("missing/CertStore.dat")), FileItemError);
    // The set reader expects binary DER, so a PEM file is refused even though its certificate is
    // good.
    testsupport::WriteWholeFile(pki->Path("pem_store.dat"), testsupport::ReadWholeFile(pki->Pem("one")));
    EXPECT_THROW(ReadX509StackFile(At("pem_store.dat")), ReadX509StackFailed);
}

TEST_F(X509FilesTest, CertificateSetAsBase64Text) {
    AutoX509Stack stack = CreateX509Stack();
    for (const char* name : {"one", "two"}) PushX509(stack, pki->Load(name).Get());
    std::string bytes(X509StackWrittenSizeBound(stack), '\0');
    Buffer buffer(Data(bytes.data(), static_cast<uint32_t>(bytes.size())));
    WriteX509Stack(buffer, stack);
    testsupport::WriteWholeFile(pki->Path("set.bin"), bytes);
    const std::string text = pki->Output("openssl base64 -in set.bin");  // lines of 64 characters
    // The text still contains the command's line breaks, which the reader has to accept.
    AutoX509Stack read = ReadBase64EncodedX509StackString(text);
    ASSERT_EQ(read.Count(), 2);
    // Writing sorted the set by its encodings, so either certificate may come first.
    EXPECT_EQ(X509_cmp(read.At(0), stack.At(0)) == 0 || X509_cmp(read.At(0), stack.At(1)) == 0, true);
    EXPECT_THROW(ReadBase64EncodedX509StackString(""), ReadX509StackFailed);
    // Half of the text cannot hold the full set that its header announces, so the read fails and
    // does not return a shorter stack.
    EXPECT_THROW(ReadBase64EncodedX509StackString(text.substr(0, text.size() / 2)), ReadX509StackFailed);
}

TEST_F(X509FilesTest, FilesIntoAStackInLocationOrder) {
    testsupport::WriteWholeFile(pki->Path("B_crt.dat"), testsupport::ReadWholeFile(pki->Pem("two")));
    testsupport::WriteWholeFile(pki->Path("a_crt.dat"), testsupport::ReadWholeFile(pki->Pem("one")));
    testsupport::WriteWholeFile(pki->Path("c_crt.dat"), testsupport::ReadWholeFile(pki->Pem("three")));
    // The set's ordering of FileLocation fixes the stack order, whatever the order listed here. By
    // plain bytes B (0x42) would precede a (0x61) and "Two" would come first.
    const std::set<FileLocation> files = {At("c_crt.dat"), At("B_crt.dat"), At("a_crt.dat")};
    AutoX509Stack stack = ReadX509FilesIntoStack(files);
    ASSERT_EQ(stack.Count(), 3);
    EXPECT_EQ(Name(stack.At(0)), "One");  // a, B, c: the order ignores case
    EXPECT_EQ(Name(stack.At(1)), "Two");
    EXPECT_EQ(Name(stack.At(2)), "Three");

    // One unreadable file fails the whole call; the good certificate before it is not returned on
    // its own.
    const std::set<FileLocation> withBad = {At("a_crt.dat"), At("b_missing_crt.dat")};
    EXPECT_THROW(ReadX509FilesIntoStack(withBad), BIO_read_filenameFailed);
}

TEST_F(X509FilesTest, PEMWriterOutputIsReadByOpenssl) {
    // If the writer did not truncate the file, x characters would remain after the certificate and
    // the byte comparison with one.pem would fail.
    testsupport::WriteWholeFile(pki->Path("written.pem"), std::string(5000, 'x'));  // replaced, not appended to
    AutoX509 one = pki->Load("one");
    PEMWriteX509File(one, At("written.pem"));
    EXPECT_EQ(pki->Output("openssl x509 -noout -subject -in written.pem"), "subject=CN = One\n");
    EXPECT_EQ(testsupport::ReadWholeFile(pki->Path("written.pem")), testsupport::ReadWholeFile(pki->Pem("one")));
    AutoX509 back = ReadX509File(At("written.pem"));
    EXPECT_EQ(X509_cmp(back, one), 0);
    // The writer does not create missing directories; opening the file fails and is reported as
    // such.
    EXPECT_THROW(PEMWriteX509File(one, At("missing/written.pem")), BIO_write_filenameFailed);
}

}  // namespace
