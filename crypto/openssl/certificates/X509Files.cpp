/*
 * Loads certificates and CRLs from files or Base64 text into owning objects, and writes a
 * certificate back as PEM. Single PEM objects are read through a file BIO, while certificate sets
 * are first gathered whole in memory and then decoded by ReadX509Stack. Where a failure is
 * swallowed, OpenSSL's error queue is cleared as well, because it is kept per thread and a later
 * call could take the old entry for its own.
 */
#include "crypto/openssl/certificates/X509Files.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdint>

#include "crypto/openssl/pkcs7/AutoBIO.h"
#include "crypto/openssl/OpenSSLError.h"
#include "formats/mime/Base64Decoder.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/containers/SizedAutoArray.h"
#include "foundation/streams/BufferFiller.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/ReadFile.h"
#include "runtime/storage/StoragePath.h"

AutoX509 ReadX509File(const FileLocation& location) {
    AutoBIO in = NewFileReadBIO(location);
    return PEMReadX509(in);
}

AutoX509_CRL ReadCRLFile(const FileLocation& location) {
    AutoBIO in = NewFileReadBIO(location);
    X509_CRL* crl = PEM_read_bio_X509_CRL(in, nullptr, nullptr, nullptr);
    // Null covers both a file without a PEM CRL and one whose CRL does not decode.
    if (!crl) throw ReadCRLFile_Failed();
    return AutoX509_CRL(crl);
}

AutoX509Stack ReadX509StackFile(const FileLocation& location) {
    AutoX509Stack stack = CreateX509Stack();
    const FileItem entry(location);
    // Checked before the cast below, which would cut a larger length down to its low 32 bits and
    // give too small an array.
    if (entry.Length() > UINT32_MAX) throw FileTooLargeError();
    SizedAutoArray<byte> bytes = CreateArray<byte>(static_cast<uint32_t>(entry.Length()));
    Buffer buffer(Data(bytes.Begin(), bytes.End()));
    BufferFiller filler(buffer);
    ReadFile(location, filler, 0);
    // Decoding sees the bytes that were filled in, not the whole array.
    ConstBuffer content(buffer.Used());
    ReadX509Stack(content, stack);
    return stack;
}

AutoX509Stack ReadBase64EncodedX509StackString(const std::string& text) {
    AutoX509Stack stack = CreateX509Stack();
    if (text.size() > UINT32_MAX) throw ReadX509StackFailed();
    // Sized by the encoded text, which is more than enough: 8 characters give at most 6 bytes.
    SizedAutoArray<byte> bytes = CreateArray<byte>(static_cast<uint32_t>(text.size()));
    Buffer buffer(Data(bytes.Begin(), bytes.End()));
    ConstBuffer in{ConstData(text)};
    Base64Decoder decoder;
    // Base64 is never longer decoded than encoded, so one pass takes it all.
    if (!in.Exhausted() && !buffer.Exhausted()) decoder(in, buffer);
    ConstBuffer content(buffer.Used());
    ReadX509Stack(content, stack);
    return stack;
}

AutoX509Stack ReadX509FilesIntoStack(const std::set<FileLocation>& locations) {
    AutoX509Stack stack = CreateX509Stack();
    for (const FileLocation& location : locations) PushX509(stack, ReadX509File(location));
    return stack;
}

AutoX509Stack ReadSiteCertificates(const FileLocation& directory) {
    AutoX509Stack stack = CreateX509Stack();
    bool any = false;
    for (TypedFileLoop loop(directory, "*_crt.dat"); loop.Unfinished(); ++loop) {
        // The pattern matches names, so a directory called "x_crt.dat" gets this far and is passed
        // over.
        if (!loop.Item().IsFile()) continue;
        try {
            AutoX509 certificate = ReadX509File(loop.Current());
            PushX509(stack, certificate.Get());
            // Set after the push, so a file that fails to read does not count and cannot keep the
            // certificate set below from being tried.
            any = true;
        } catch (const DebuggableException&) {
            // An unreadable certificate file only adds nothing.
            ERR_clear_error();
        }
    }
    // One readable certificate file is enough for the certificate set not to be consulted; the two
    // sources are not merged.
    if (any) return stack;
    try {
        return ReadX509StackFile(FileLocation(directory, StoragePath::cRESERVED_CERTIFICATES_FILENAME));
    } catch (const DebuggableException&) {
        // Without a readable certificate set the site supplies no certificates.
        ERR_clear_error();
        return stack;
    }
}

// Valid means that a PEM certificate can be parsed from the file; dates, signature and issuer are
// not looked at.
bool IsValidX509File(const FileLocation& location) {
    try {
        (void)ReadX509File(location);
        return true;
    } catch (const DebuggableException&) {
        // Any failure to read it means it is no valid certificate file.
        ERR_clear_error();
        return false;
    }
}

void PEMWriteX509File(X509* certificate, const FileLocation& location) {
    AutoBIO out = NewFileWriteBIO(location);
    PEMWriteX509(out, certificate);
}
