#include "crypto/signed/HashSet.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/openssl/OpenSSLSetup.h"
#include "foundation/bytes/ConstData.h"
#include "support/TestSupport.h"

namespace {

TEST(HashSet, DigestsWhatTheMicalgSelectsLikeOpenSSL) {
    InitializeOpenSSL(false);  // as start-up does before any digest
    const std::string data = "multipart signed content\r\n";
    const testsupport::ProcessResult md5 =
        testsupport::RunCommand("openssl dgst -md5 -r", data);
    const testsupport::ProcessResult sha1 =
        testsupport::RunCommand("openssl dgst -sha1 -r", data);
    ASSERT_EQ(md5.exitCode, 0);
    ASSERT_EQ(sha1.exitCode, 0);
    for (HashAlgorithmSet set : {0u, cHashMD5, cHashSHA1, cHashMD5 | cHashSHA1}) {
        SCOPED_TRACE(set);
        HashSet hashes;
        StartReceiveAndEnd(hashes(set), ConstData(data));
        EXPECT_EQ(hashes.MD5() != nullptr, (set & cHashMD5) != 0);
        EXPECT_EQ(hashes.SHA1() != nullptr, (set & cHashSHA1) != 0);
        if (hashes.MD5()) {
            EXPECT_EQ(hashes.MD5()->Value().AsHexString(), md5.output.substr(0, 32));
        }
        if (hashes.SHA1()) {
            EXPECT_EQ(hashes.SHA1()->Value().AsHexString(), sha1.output.substr(0, 40));
        }
    }
}

}  // namespace
