/*
 * Checks the streaming digest hasher against published vectors, Python and OpenSSL's one-shot
 * digest, and with it the digest value, the method registry, the BIO chain and the classes and
 * texts of OpenSSL errors. Calling a hasher with a method binds it and gives a receiver, which
 * takes Start, pieces of data and an end; Value then gives the digest. The same bytes are cut in
 * many ways, because the digest must not depend on the cuts. OpenSSL's error queue outlives a
 * test, so tests that leave errors in it clear it.
 */
#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "crypto/openssl/OpenSSLSetup.h"
#include "crypto/openssl/certificates/X509VerifyError.h"
#include "foundation/streams/DataReceiver.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <exception>
#include <utility>

#include "support/TestSupport.h"

namespace {

// Digests need the set-up, as at the agent's start. Each test asks for it
// (it is made once): a global test environment would set OpenSSL up for every
// suite of the program, also for those that check the state before it.
void OpenSSLReady() { InitializeOpenSSL(false); }

std::string Digest(const EVP_MD* method, const std::string& data) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(method), ConstData(data));
    return hash.Value().AsHexString();
}

std::string Oracle(const char* algorithm, const std::string& data) {
    testsupport::ProcessResult result = testsupport::RunPython("oracles/digest.py", {algorithm}, data);
    EXPECT_EQ(result.exitCode, 0);
    // The digest is the first line of the script's output; the cut drops the line end, which would
    // spoil the comparison.
    return result.output.substr(0, result.output.find('\n'));
}

TEST(OpenSSLHash, DigestsOfNoData) {
    OpenSSLReady();
    EXPECT_EQ(Digest(SHA1(), ""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Digest(EVPInitializer::The().MD5(), ""), "d41d8cd98f00b204e9800998ecf8427e");
}

// RFC 1321 and FIPS 180 vectors, whole and byte by byte.
TEST(OpenSSLHash, StandardVectorsForAnyChunking) {
    OpenSSLReady();
    struct Row {
        const EVP_MD* method;
        const char* data;
        const char* digest;
    };
    const Row rows[] = {
        {EVPInitializer::The().MD5(), "", "d41d8cd98f00b204e9800998ecf8427e"},
        {EVPInitializer::The().MD5(), "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {SHA1(), "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {SHA1(), "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {SHA1(), "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(Digest(row.method, row.data), row.digest);
        OpenSSLHash hash;
        DataReceiver& receiver = hash(row.method);
        receiver.Start();
        // One byte a call, up to the terminating zero, so a row's data can hold no zero byte. The
        // empty row makes no call here.
        for (const char* c = row.data; *c; ++c) receiver.Receive(ConstData(reinterpret_cast<const byte*>(c), 1u));
        // An empty piece in mid-stream must leave the digest as it is.
        receiver.Receive(ConstData());
        receiver.ReceiveEnd();
        OpenSSLHashValue value = hash.Value();
        EXPECT_EQ(value.AsHexString(), row.digest);
        EXPECT_EQ(value.Length(), row.method == SHA1() ? 20u : 16u);
    }
}

// The digest BIO stays usable across restarts and method changes, and still
// heads a chain for signature checks.
TEST(OpenSSLHash, RestartsAndMethodChanges) {
    OpenSSLReady();
    OpenSSLHash hash;
    EXPECT_TRUE(hash.Value().IsEmpty());  // before any Start
    StartReceiveAndEnd(hash(SHA1()), ConstData("abc"));
    BIO* first = hash.Bio();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BIO_method_type(first), BIO_TYPE_MD);
    // A digest BIO is a filter that passes its bytes on, so it needs another BIO behind it to take
    // them.
    EXPECT_NE(BIO_next(first), nullptr);
    EXPECT_EQ(hash.Value().AsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hash.Value().AsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");  // asked again
    StartReceiveAndEnd(hash(EVPInitializer::The().MD5()), ConstData("abc"));
    EXPECT_EQ(hash.Value().AsHexString(), "900150983cd24fb0d6963f7d28e17f72");
    StartReceiveAndEnd(hash(SHA1()), ConstData(""));
    EXPECT_EQ(hash.Value().AsHexString(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The value a digest BIO gives through BIO_gets is the same digest.
    StartReceiveAndEnd(hash, ConstData("abc"));
    // The hasher was started here without naming a method, so it still uses SHA-1 from the binding
    // before.
    EXPECT_EQ(OpenSSLHashValue(hash.Bio()).AsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(OpenSSLHash, AnyChunkingGivesTheDigestPythonComputes) {
    OpenSSLReady();
    // The fixed seed makes a failure repeatable with the same data and the same cuts.
    std::mt19937 random(7);
    std::string data(100000, '\0');
    for (char& c : data) c = static_cast<char>(random());
    std::string sha1 = Oracle("sha1", data);
    std::string md5 = Oracle("md5", data);
    EXPECT_EQ(Digest(SHA1(), data), sha1);
    EXPECT_EQ(Digest(EVPInitializer::The().MD5(), data), md5);

    OpenSSLHash hash;
    DataReceiver& receiver = hash(SHA1());
    receiver.Start();
    for (size_t at = 0; at < data.size();) {
        // A draw of 0 gives an empty piece and leaves the position where it was; the loop goes on
        // until later draws reach the end. The minimum cuts the last piece to what is left.
        size_t n = std::min<size_t>(random() % 3000, data.size() - at);
        receiver.Receive(ConstData(data.data() + at, static_cast<uint32_t>(n)));
        at += n;
    }
    receiver.ReceiveEnd();
    EXPECT_EQ(hash.Value().AsHexString(), sha1);
    EXPECT_EQ(hash.Value().Length(), 20u);
}

// OpenSSL's one-shot digest of the same bytes, the oracle of the hasher's
// own short SHA-1 and of its hand-over to the context.
std::string EVPDigest(const EVP_MD* method, ConstData bytes) {
    // Room for the longest digest OpenSSL has; EVP_Digest sets length to the bytes really used, 20
    // for SHA-1 and 16 for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(bytes.Start(), bytes.Length(), digest, &length, method, nullptr), 1);
    return OpenSSLHashValue(ConstData(digest, length)).AsHexString();
}

// Random lengths on both sides of the gathered limit, cut at random points,
// from unaligned starts, through one hasher restarted each time.
TEST(OpenSSLHash, RandomLengthsSplitsAndAlignmentsGiveOpenSSLsDigest) {
    OpenSSLReady();
    std::mt19937 random(56);
    // Large enough for the random rounds: the highest offset, 63, and the longest length, 5000,
    // end at 5063.
    std::string area(5100, '\0');
    for (char& c : area) c = static_cast<char>(random());
    const EVP_MD* const methods[] = {SHA1(), EVPInitializer::The().MD5()};
    for (const EVP_MD* method : methods) {
        // One hasher serves all 400 rounds of a method, so bytes or state left over from one round
        // would show in the digest of the next.
        OpenSSLHash hash;
        DataReceiver& receiver = hash(method);
        for (int i = 0; i < 400; ++i) {
            const uint32_t offset = random() % 64;
            // The first eight rounds walk across the limit, from cGatherLimit - 4 to cGatherLimit
            // + 3, with the limit itself at i = 4. Random draws alone might miss these lengths.
            const uint32_t length = i < 8 ? OpenSSLHash::cGatherLimit - 4 + i : random() % 5001;
            const ConstData bytes(area.data() + offset, length);
            SCOPED_TRACE(testing::Message() << EVP_MD_get0_name(method) << " offset " << offset << " length " << length);
            receiver.Start();
            for (uint32_t at = 0; at < length;) {
                // About a third of the pieces are shorter than 8 bytes and the others shorter than
                // 1500, so small pieces mix with large ones. Empty pieces occur too.
                const uint32_t n = std::min<uint32_t>(random() % 3 == 0 ? random() % 8 : random() % 1500, length - at);
                // Sub takes a start and an end position, not a start and a length.
                receiver.Receive(bytes.Sub(at, at + n));
                at += n;
            }
            receiver.ReceiveEnd();
            // Stops at the first mismatch; the trace above then names the method, offset and
            // length that failed.
            ASSERT_EQ(hash.Value().AsHexString(), EVPDigest(method, bytes));
            EXPECT_EQ(hash.Value().Length(), method == SHA1() ? 20u : 16u);
        }
    }
}

// Asking for the digest BIO part-way hands the bytes so far to its context:
// the digest read from the BIO, and the hasher's value after more bytes,
// are those of everything received.
TEST(OpenSSLHash, DigestBIOAskedPartWayHoldsEverythingReceived) {
    OpenSSLReady();
    const std::string data(3000, 'q');
    // The cuts ask for the BIO before any data, after one byte, after a whole 64-byte SHA-1 block,
    // exactly at the gathering limit, one byte over it, and well into the data.
    for (uint32_t cut : {0u, 1u, 64u, OpenSSLHash::cGatherLimit, OpenSSLHash::cGatherLimit + 1, 2000u}) {
        SCOPED_TRACE(cut);
        OpenSSLHash hash;
        DataReceiver& receiver = hash(SHA1());
        receiver.Start();
        receiver.Receive(ConstData(data).Sub(0, cut));
        ASSERT_NE(hash.Bio(), nullptr);
        receiver.Receive(ConstData(data).From(cut));
        // Value is asked without a ReceiveEnd, so it has to count the bytes received after the
        // hand-over as well.
        EXPECT_EQ(hash.Value().AsHexString(), EVPDigest(SHA1(), ConstData(data)));

        receiver.Start();
        receiver.Receive(ConstData(data).Sub(0, cut));
        // Only the first cut bytes were received since the restart, so the expected digest is that
        // of the prefix. For cut 0 it is the digest of no data.
        EXPECT_EQ(OpenSSLHashValue(hash.Bio()).AsHexString(), EVPDigest(SHA1(), ConstData(data).Sub(0, cut)));
        StartReceiveAndEnd(receiver, ConstData("abc"));  // gathering again after the hand-over
        EXPECT_EQ(hash.Value().AsHexString(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    }
}

TEST(OpenSSLHash, StartingAgainDigestsOnlyTheNewData) {
    OpenSSLReady();
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData("first"));
    EXPECT_EQ(hash.Value().AsHexString(), Oracle("sha1", "first"));
    // Passing the hasher itself, without a method, starts it again with the method it already has.
    StartReceiveAndEnd(hash, ConstData("second"));
    EXPECT_EQ(hash.Value().AsHexString(), Oracle("sha1", "second"));
}

TEST(OpenSSLHash, FailuresOfTheChain) {
    OpenSSLReady();
    // No method was ever given to this hasher, so Start has no digest BIO to make and Receive has
    // none to write to.
    OpenSSLHash unbound;
    EXPECT_THROW(unbound.Start(), NewDigestBIOFailed);
    EXPECT_THROW(unbound.Receive(ConstData("x")), BIOWriteFailed);
    EXPECT_THROW(NewDigestBIO(nullptr), NewDigestBIOFailed);
    // Takes away what the failed calls may have queued, as a later exception would carry it in its
    // text.
    ERR_clear_error();
}

TEST(EVPInitializer, RegistersEachMethodOnce) {
    OpenSSLReady();
    const EVPInitializer& registry = EVPInitializer::The();
    // The registry is one object, and its methods are compared by address. Other tests rely on
    // this when they choose 20 or 16 bytes by row.method == SHA1().
    EXPECT_EQ(&registry, &EVPInitializer::The());
    EXPECT_EQ(registry.SHA1(), EVP_sha1());
    EXPECT_EQ(registry.SHA1(), SHA1());
    EXPECT_EQ(registry.MD5(), registry.MD5());
    EXPECT_EQ(EVP_get_digestbyname("SHA1"), EVP_sha1());
}

TEST(OpenSSLHashValue, HoldsUpTo64Bytes) {
    OpenSSLReady();
    // 64 bytes is the length of the longest common digests, such as SHA-512, and must just fit.
    std::string bytes64(64, 'x');
    EXPECT_EQ(OpenSSLHashValue(ConstData(bytes64)).Length(), 64u);
    std::string bytes65(65, 'x');
    // Data one byte too long leaves the value empty; it is not cut to 64 bytes, as a shortened
    // digest could pass for a real one.
    EXPECT_TRUE(OpenSSLHashValue(ConstData(bytes65)).IsEmpty());
    EXPECT_EQ(OpenSSLHashValue(ConstData(bytes65)).AsHexString(), "");

    // The zero byte must give two digits, and 0xAB shows that letters are written in lower case.
    const byte three[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(OpenSSLHashValue(ConstData(three, 3u)).AsHexString(), "00ab10");
}

TEST(OpenSSLHashValue, EmptyValuesEqualNothing) {
    OpenSSLReady();
    OpenSSLHashValue empty;
    EXPECT_FALSE(empty == OpenSSLHashValue());
    // Not even equal to itself: a digest that was never computed must not pass a comparison,
    // whatever stands on the other side.
    EXPECT_FALSE(empty == empty);
    OpenSSLHashValue value(ConstData("abc"));
    OpenSSLHashValue copy = value;
    EXPECT_TRUE(value == copy);
    // First a value that differs in length but shares its beginning, then one of equal length that
    // differs in the last byte.
    EXPECT_FALSE(value == OpenSSLHashValue(ConstData("abcd")));
    EXPECT_FALSE(value == OpenSSLHashValue(ConstData("abd")));
}

// The classes carry no run-time type information of their own, so the
// class is found by catching: N when the exception is an X509VerifyError<N>.
template <int32_t N>
bool IsTyped(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const X509VerifyError<N>&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Gives the code N of the X509VerifyError<N> held in thrown, or 0 when none matches. The sequence
// 0 to 30 is shifted by 2 to try the classes 2 to 32, and the fold over || stops at the first
// match: code 23 is found at I = 21. 50 lies outside that run and is tried on its own.
template <int32_t... I>
int32_t TypedCode(const std::exception_ptr& thrown, std::integer_sequence<int32_t, I...>) {
    int32_t found = 0;
    ((IsTyped<I + 2>(thrown) ? (found = I + 2, true) : false) || ...);
    if (IsTyped<50>(thrown)) found = 50;
    return found;
}

// 2 to 32 and 50 have their own class; every other code the generic one.
TEST(ThrowX509VerifyError, ClassOfEachCode) {
    OpenSSLReady();
    // Runs past both ends of the typed codes and through the gap between 32 and 50, negative codes
    // and 0 included.
    for (int code = -2; code <= 60; ++code) {
        SCOPED_TRACE(code);
        std::exception_ptr thrown;
        try {
            ThrowX509VerifyError(code);
        } catch (const X509VerifyGenericError& error) {
            EXPECT_EQ(error.Code(), code);
            // Keeps the exception alive after the handler, so that TypedCode can throw it again
            // once for each class it tries.
            thrown = std::current_exception();
        }
        // Rethrowing a null pointer is undefined, so the test must stop here if nothing was
        // thrown.
        ASSERT_TRUE(thrown);
        const bool typed = (code >= 2 && code <= 32) || code == 50;
        EXPECT_EQ(TypedCode(thrown, std::make_integer_sequence<int32_t, 31>()), typed ? code : 0);
    }
    EXPECT_THROW(ThrowX509VerifyError(10), X509VerifyError<10>);
    EXPECT_THROW(ThrowX509VerifyError(2), X509VerifyError<2>);
    EXPECT_THROW(ThrowX509VerifyError(32), X509VerifyError<32>);
    EXPECT_THROW(ThrowX509VerifyError(50), X509VerifyError<50>);
    try {
        ThrowX509VerifyError(23);
    } catch (const X509VerifyError<23>& revoked) {
        EXPECT_EQ(revoked.Code(), 23);
    }
}

TEST(AutoBIODeque, PushesAndPopsAtTheFront) {
    OpenSSLReady();
    AutoBIODeque chain(NewBIO(BIO_s_null()));
    chain.PushBack(NewBIO(BIO_s_null()));
    chain.PushBack(NewBIO(BIO_s_null()));
    BIO* second = BIO_next(chain.First());
    ASSERT_NE(second, nullptr);
    AutoBIO first = chain.PopFront();
    EXPECT_EQ(chain.First(), second);
    // The popped BIO must be unlinked from the rest; a link left behind would lead from it into a
    // chain that another object owns.
    EXPECT_EQ(BIO_next(first), nullptr);

    AutoBIODeque single(NewBIO(BIO_s_null()));
    AutoBIO only = single.PopFront();
    EXPECT_NE(only.Get(), nullptr);
    EXPECT_TRUE(single.IsEmpty());
    // What is left of chain (two BIOs) is freed with it; LeakSanitizer watches.
}

TEST(AutoBIO, WritingNothingMakesNoCall) {
    OpenSSLReady();
    AutoBIO memory = NewBIO(BIO_s_mem());
    memory.Get() << ConstData();
    // A memory BIO keeps what is written to it, so the pending count shows how many bytes arrived.
    EXPECT_EQ(BIO_ctrl_pending(memory), 0u);
    memory.Get() << ConstData("abc");
    EXPECT_EQ(BIO_ctrl_pending(memory), 3u);
    AutoBIO moved(std::move(memory));
    // The move must leave null behind, or both objects would free the same BIO.
    EXPECT_EQ(memory.Get(), nullptr);
    EXPECT_EQ(BIO_ctrl_pending(moved), 3u);
}

TEST(OpenSSLError, TextOfTheQueuedReasons) {
    OpenSSLReady();
    // The text depends on what is queued when an exception is made, so the queue has to be empty
    // first. With no reason queued, the text is the class name alone.
    ERR_clear_error();
    EXPECT_STREQ(FlushBIOFailed().what(), "FlushBIOFailed");

    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET);
    // The reason texts are asked from OpenSSL instead of being written out here, so the test does
    // not depend on their wording.
    std::string first = ERR_reason_error_string(ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNSUPPORTED_METHOD));
    std::string second = ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_NO_DIGEST_SET));
    BIOWriteFailed failure;
    EXPECT_EQ(ERR_peek_error(), 0u);  // taken when made
    // Queued after failure was made but before its text is first asked for: the text must hold the
    // two older reasons only, oldest first.
    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    std::string text = failure.what();
    EXPECT_EQ(text, first + "; " + second + " (BIOWriteFailed)");
    // Both sides are char pointers, so this compares addresses: the second call must return the
    // same buffer.
    EXPECT_EQ(failure.what(), failure.what());  // built once
    EXPECT_EQ(std::string(FlushBIOFailed().what()), first + " (FlushBIOFailed)");  // the later reason is its own
    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    EXPECT_EQ(std::string(failure.what()), text);
    ERR_clear_error();
    EXPECT_STREQ(failure.ClassName(), "BIOWriteFailed");

    // A code OpenSSL has no reason text for is written whole.
    ERR_raise(ERR_LIB_BIO, BIO_R_NULL_PARAMETER);
    std::string whole = NewBIOFailed().what();
    // The search may start only at position 0, so the result is 0 exactly when the text begins
    // with "error:".
    EXPECT_EQ(whole.rfind("error:", 0), 0u) << whole;
    EXPECT_NE(whole.find(" (NewBIOFailed)"), std::string::npos) << whole;
}

}  // namespace
