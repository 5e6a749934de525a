// Reading a site file list file, stored plain or in the "##SC001" container,
// into a FileListReceiver (ReadFileList) or an STDFileList (ReadSTDFileList),
// with the signers of every list checked against a policy or not checked
// at all. The receiver gets the merged list, sorted by name, only after the
// whole file was read (and, verifying, every signed list authorized).
// A container may inflate to at most cMaxFileListBytes: a list comes from a
// relay, and a small container must not stand for an unbounded text. Any
// thread with its own receiver and policy.
#pragma once

#include <cstdint>

#include "crypto/trust/signatures/PKCS7SignaturePolicy.h"
#include "foundation/strings/FileLocation.h"
#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListReceiver.h"
#include "sites/filelists/STDFileList.h"

// The most plain bytes a compressed list may hold: far above the text of a
// site of 100,000 files.
inline constexpr uint64_t cMaxFileListBytes = 64ull * 1024 * 1024;

// Throws the file layer's errors (FileIOError and its kinds), NotAFileList,
// NotASignedMessage (verified, for an unsigned list), NoAuthorizedSignature
// and NoVerifiedSignature (verified: a signature that does not verify, no
// signer authorized, or no list at all), StackFull (bundles nested more than
// 10 deep), UntrustedByteLimitExceeded and ZlibError (container), the
// message readers' exceptions and what TextToTime throws for a bad time.
void ReadFileList(const FileLocation& location, FileListReceiver& receiver, const SignatureAcceptancePolicy& policy);
void ReadFileList(const FileLocation& location, FileListReceiver& receiver);

// The list through STDFileListMaker with the caller's version (the site
// version it holds, which selects the difference URL); the last forms also
// copy the header values. Throw as ReadFileList.
void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     const SignatureAcceptancePolicy& policy);
void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list);
void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     const SignatureAcceptancePolicy& policy, FileListHeaderSet& headers);
void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     FileListHeaderSet& headers);
