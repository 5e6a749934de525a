// The certificate and CRL files that sites deliver beside their content:
// "*_crt.dat" (one PEM certificate), "*_crl.dat" (one PEM CRL) and
// "CertStore.dat" (the [1] certificate set of AutoX509Stack.h, one DER
// value), read into owners; and the PEM certificate writer. The functions
// keep no state; calls on different files are independent. Whatever a
// function built is freed when it throws.
#pragma once

#include <set>
#include <string>

#include "crypto/openssl/certificates/AutoX509.h"
#include "crypto/openssl/certificates/AutoX509Stack.h"
#include "crypto/openssl/certificates/AutoX509_CRL.h"
#include "foundation/strings/FileLocation.h"

// The first PEM certificate of the file; text before it is skipped, what
// follows is not read. Throws BIO_read_filenameFailed (missing or
// unreadable) and PEMReadX509Failed (no PEM certificate, DER included).
AutoX509 ReadX509File(const FileLocation& location);
// The first PEM CRL of the file. Throws BIO_read_filenameFailed and
// ReadCRLFile_Failed.
AutoX509_CRL ReadCRLFile(const FileLocation& location);
// The certificates of a certificate-set file, in file order. Throws
// FileItemError when the entry cannot be read (a missing file), the file
// layer's errors while reading, FileTooLargeError beyond 4 GiB, and
// ReadX509StackFailed when the bytes do not decode (an empty file too).
AutoX509Stack ReadX509StackFile(const FileLocation& location);
// The certificate set given as Base64 text (blanks and line breaks
// skipped; an incomplete last group adds nothing). Throws
// ReadX509StackFailed.
AutoX509Stack ReadBase64EncodedX509StackString(const std::string& text);
// ReadX509File of each file in the set's order, appended to a new stack;
// the first failure passes on.
AutoX509Stack ReadX509FilesIntoStack(const std::set<FileLocation>& locations);
// The extra certificates a site delivers beside its content, from its
// directory: one from each regular file "*_crt.dat" that ReadX509File
// reads (an unreadable one is skipped), or, when none gave one, the whole
// "CertStore.dat"; an empty stack when that is missing or unreadable too.
// Throws only CreateX509StackFailed.
AutoX509Stack ReadSiteCertificates(const FileLocation& directory);
// Whether ReadX509File succeeds. Never throws.
bool IsValidX509File(const FileLocation& location);
// Writes the certificate as PEM, creating or replacing the file. Throws
// BIO_write_filenameFailed and PEMWriteX509Failed.
void PEMWriteX509File(X509* certificate, const FileLocation& location);
