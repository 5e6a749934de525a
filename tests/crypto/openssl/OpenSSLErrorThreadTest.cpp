// Failures made on one thread and read, or rethrown, on another: the text is
// the reasons of the failing call, whichever thread asks and whatever was
// queued since.
#include "crypto/openssl/OpenSSLError.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <string>
#include <thread>

#include "crypto/openssl/OpenSSLExceptionCopiers.h"
#include "foundation/errors/CaughtException.h"

namespace {

std::string Reason(int library, int reason) { return ERR_reason_error_string(ERR_PACK(library, 0, reason)); }

TEST(OpenSSLErrorThread, ACopyOnAnotherThreadSaysTheSame) {
    ERR_clear_error();
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET);
    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    PKCS7SignatureVerifyFailed failure;
    const std::string expected = Reason(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET) + "; " +
                                 Reason(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD) + " (PKCS7SignatureVerifyFailed)";
    // A later failure on this thread queues its own reasons.
    ERR_raise(ERR_LIB_BIO, BIO_R_NULL_PARAMETER);
    std::string seen;
    std::thread reader([copy = failure, &seen] {
        ERR_raise(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET);  // the other thread's own queue
        seen = copy.what();
        ERR_clear_error();
    });
    reader.join();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(std::string(failure.what()), expected);
    ERR_clear_error();
}

// Through the copier registry: PKCS7SignatureVerifyFailed comes back as
// itself; other failures as their base with their text.
TEST(OpenSSLErrorThread, CopiersCarryFailuresAcrossThreads) {
    RegisterOpenSSLExceptionCopiers();
    const uint32_t count = RegisteredExceptionCopierCount();
    RegisterOpenSSLExceptionCopiers();
    EXPECT_EQ(RegisteredExceptionCopierCount(), count);

    ERR_clear_error();
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET);
    AutoPtr<CaughtException> verifyCopy;
    try {
        throw PKCS7SignatureVerifyFailed();
    } catch (...) {
        verifyCopy = CopyCurrentException();
    }
    AutoPtr<CaughtException> bioCopy;
    try {
        throw NewBIOFailed();
    } catch (...) {
        bioCopy = CopyCurrentException();
    }
    std::string verifyText, bioText, bioName;
    bool verifyKeptItsClass = false;
    std::thread receiver([&] {
        try {
            ConsumeAndThrowACopy(std::move(verifyCopy));
        } catch (const PKCS7SignatureVerifyFailed& failure) {
            verifyKeptItsClass = true;
            verifyText = failure.what();
        } catch (...) {
        }
        try {
            ConsumeAndThrowACopy(std::move(bioCopy));
        } catch (const OpenSSLError&) {
            bioName = "an OpenSSLError";  // not expected: copied as its base
        } catch (const DebuggableException& failure) {
            bioName = failure.ClassName();
            bioText = failure.what();
        }
    });
    receiver.join();
    EXPECT_TRUE(verifyKeptItsClass);
    EXPECT_EQ(verifyText, Reason(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET) + " (PKCS7SignatureVerifyFailed)");
    EXPECT_EQ(bioName, "NewBIOFailed");
    EXPECT_EQ(bioText, "NewBIOFailed");
}

}  // namespace
