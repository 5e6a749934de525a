// Keys, certificates and PKCS#7 objects made by the `openssl` command in a
// scratch directory, for the crypto tests, and small owners to load them.
// Header only; each helper records a test failure when the command fails.
#pragma once

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/pkcs7/AutoEVP_PKEY.h"
#include "foundation/strings/FileLocation.h"
#include "support/TestSupport.h"

namespace cryptotest {

using X509Holder = std::unique_ptr<X509, decltype(&X509_free)>;

inline void Run(const std::string& command) {
    const testsupport::ProcessResult result = testsupport::RunCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
}

// <name>.key (RSA, unencrypted PEM) and <name>.pem, self-signed, subject
// CN=<name>, with the given serial number.
inline void MakeCertificate(const testsupport::TempDir& dir, const std::string& name, int serial = 1,
                            const std::string& issuerName = "") {
    const std::string subject = "/CN=" + (issuerName.empty() ? name : issuerName);
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -set_serial " + std::to_string(serial) + " -subj " +
        subject + " -keyout " + testsupport::ShellQuote(dir / (name + ".key")) + " -out " +
        testsupport::ShellQuote(dir / (name + ".pem")));
}

inline X509Holder LoadCertificate(const std::string& path) {
    AutoBIO in = NewFileReadBIO(FileLocation(path.c_str()));
    return X509Holder(PEM_read_bio_X509(in, nullptr, nullptr, nullptr), &X509_free);
}

inline AutoEVP_PKEY LoadKey(const std::string& path) {
    AutoBIO in = NewFileReadBIO(FileLocation(path.c_str()));
    return ReadPrivateKey(in, ConstData());
}

}  // namespace cryptotest
