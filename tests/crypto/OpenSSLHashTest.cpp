/*
 * Feeds bytes through the OpenSSL digest wrapper and compares the hex text it yields with fixed
 * values and with digests computed by a Python script. A hash is bound to a method, which gives a
 * receiver; data then passes through Start, Receive and ReceiveEnd before the value is read. The
 * remaining cases cover the parts beneath: the digest registry, the fixed-capacity value,
 * ownership in BIO chains and the text of errors. OpenSSL's error queue is shared by all code on a
 * thread, so tests that fill it also clear it.
 */
#include "crypto/openssl/AutoBIO.h"
#include "crypto/openssl/OpenSSLError.h"
#include "crypto/openssl/OpenSSLHash.h"
#include "crypto/openssl/OpenSSLHashValue.h"
#include "foundation/streams/DataReceiver.h"

#include <openssl/err.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/TestSupport.h"

namespace {

std::string Digest(const EVP_MD* method, const std::string& data) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(method), ConstData(data));
    return hash.Value().AsHexString();
}

// Keeps the first line of the script's output; without a newline, find gives npos and substr keeps
// the whole output.
std::string Oracle(const char* algorithm, const std::string& data) {
    testsupport::ProcessResult result = testsupport::RunPython("oracles/digest.py", {algorithm}, data);
    EXPECT_EQ(result.exitCode, 0);
    return result.output.substr(0, result.output.find('\n'));
}

TEST(OpenSSLHash, DigestsOfNoData) {
    EXPECT_EQ(Digest(SHA1(), ""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Digest(EVPInitializer::The().MD5(), ""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(OpenSSLHash, AnyChunkingGivesTheDigestPythonComputes) {
    // The fixed seed repeats the same data and the same chunk sizes on every run, so a failure can
    // be reproduced.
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
        // Sizes run from 0 to 2999, so an empty chunk can occur; it leaves the position unchanged
        // and the loop draws again. The minimum trims the last chunk, so exactly 100000 bytes are
        // received.
        size_t n = std::min<size_t>(random() % 3000, data.size() - at);
        receiver.Receive(ConstData(data.data() + at, static_cast<uint32_t>(n)));
        at += n;
    }
    receiver.ReceiveEnd();
    EXPECT_EQ(hash.Value().AsHexString(), sha1);
    EXPECT_EQ(hash.Value().Length(), 20u);
}

TEST(OpenSSLHash, StartingAgainDigestsOnlyTheNewData) {
    OpenSSLHash hash;
    StartReceiveAndEnd(hash(SHA1()), ConstData("first"));
    EXPECT_EQ(hash.Value().AsHexString(), Oracle("sha1", "first"));
    // No method is given here: the hash still has the SHA-1 binding from its first use, and the
    // result must not be that of "firstsecond".
    StartReceiveAndEnd(hash, ConstData("second"));
    EXPECT_EQ(hash.Value().AsHexString(), Oracle("sha1", "second"));
}

TEST(OpenSSLHash, FailuresOfTheChain) {
    OpenSSLHash unbound;
    EXPECT_THROW(unbound.Start(), NewDigestBIOFailed);
    EXPECT_THROW(NewDigestBIO(nullptr), NewDigestBIOFailed);
    ERR_clear_error();
}

TEST(EVPInitializer, RegistersEachMethodOnce) {
    const EVPInitializer& registry = EVPInitializer::The();
    EXPECT_EQ(&registry, &EVPInitializer::The());
    EXPECT_EQ(registry.SHA1(), EVP_sha1());
    EXPECT_EQ(registry.SHA1(), SHA1());
    EXPECT_EQ(registry.MD5(), registry.MD5());
    EXPECT_EQ(EVP_get_digestbyname("SHA1"), EVP_sha1());
}

TEST(OpenSSLHashValue, HoldsUpTo64Bytes) {
    std::string bytes64(64, 'x');
    EXPECT_EQ(OpenSSLHashValue(ConstData(bytes64)).Length(), 64u);
    std::string bytes65(65, 'x');
    // One byte too many gives an empty value, not one cut to 64 bytes.
    EXPECT_TRUE(OpenSSLHashValue(ConstData(bytes65)).IsEmpty());
    EXPECT_EQ(OpenSSLHashValue(ConstData(bytes65)).AsHexString(), "");

    // The leading zero byte must survive as "00", so the length is passed explicitly.
    const byte three[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ(OpenSSLHashValue(ConstData(three, 3u)).AsHexString(), "00ab10");
}

// Equality is deliberately not reflexive for empty values, so two absent digests never count as a
// match. The other cases differ in length alone ("abcd") or in the last byte alone ("abd").
TEST(OpenSSLHashValue, EmptyValuesEqualNothing) {
    OpenSSLHashValue empty;
    EXPECT_FALSE(empty == OpenSSLHashValue());
    EXPECT_FALSE(empty == empty);
    OpenSSLHashValue value(ConstData("abc"));
    OpenSSLHashValue copy = value;
    EXPECT_TRUE(value == copy);
    EXPECT_FALSE(value == OpenSSLHashValue(ConstData("abcd")));
    EXPECT_FALSE(value == OpenSSLHashValue(ConstData("abd")));
}

TEST(AutoBIODeque, PushesAndPopsAtTheFront) {
    AutoBIODeque chain(NewBIO(BIO_s_null()));
    chain.PushBack(NewBIO(BIO_s_null()));
    chain.PushBack(NewBIO(BIO_s_null()));
    // Read before the pop, because PopFront unlinks the first BIO from its successor. This pointer
    // is only borrowed; the chain still owns the BIO.
    BIO* second = BIO_next(chain.First());
    ASSERT_NE(second, nullptr);
    AutoBIO first = chain.PopFront();
    EXPECT_EQ(chain.First(), second);
    EXPECT_EQ(BIO_next(first), nullptr);

    AutoBIODeque single(NewBIO(BIO_s_null()));
    AutoBIO only = single.PopFront();
    EXPECT_NE(only.Get(), nullptr);
    EXPECT_TRUE(single.IsEmpty());
    // What is left of chain (two BIOs) is freed with it; LeakSanitizer watches.
}

TEST(AutoBIO, WritingNothingMakesNoCall) {
    AutoBIO memory = NewBIO(BIO_s_mem());
    memory.Get() << ConstData();
    EXPECT_EQ(BIO_ctrl_pending(memory), 0u);
    memory.Get() << ConstData("abc");
    EXPECT_EQ(BIO_ctrl_pending(memory), 3u);
    // The move hands over the BIO with its three unread bytes and leaves the source null, so only
    // one owner frees it.
    AutoBIO moved(std::move(memory));
    EXPECT_EQ(memory.Get(), nullptr);
    EXPECT_EQ(BIO_ctrl_pending(moved), 3u);
}

TEST(OpenSSLError, TextOfTheQueuedReasons) {
    ERR_clear_error();
    EXPECT_STREQ(FlushBIOFailed().what(), "FlushBIOFailed");

    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_DIGEST_SET);
    // The expected wording is asked of OpenSSL itself, so the test doesn't depend on how a release
    // phrases its reasons. The older error comes first in the joined text.
    std::string first = ERR_reason_error_string(ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNSUPPORTED_METHOD));
    std::string second = ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_NO_DIGEST_SET));
    BIOWriteFailed failure;
    std::string text = failure.what();
    EXPECT_EQ(text, first + "; " + second + " (BIOWriteFailed)");
    // Building the text has drained the queue, so the error raised next is new and must not alter
    // the stored text.
    EXPECT_EQ(ERR_peek_error(), 0u);
    ERR_raise(ERR_LIB_BIO, BIO_R_UNSUPPORTED_METHOD);
    EXPECT_EQ(std::string(failure.what()), text);  // built once
    ERR_clear_error();
    EXPECT_STREQ(failure.ClassName(), "BIOWriteFailed");

    // A code OpenSSL has no reason text for is written whole.
    ERR_raise(ERR_LIB_BIO, BIO_R_NULL_PARAMETER);
    std::string whole = NewBIOFailed().what();
    EXPECT_EQ(whole.rfind("error:", 0), 0u) << whole;
    EXPECT_NE(whole.find(" (NewBIOFailed)"), std::string::npos) << whole;
}

}  // namespace
