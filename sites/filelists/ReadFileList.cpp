/*
 * Reads a list file through a MultipartFileListMaker, first as a container and, if its starting
 * bytes are not recognized, again as plain text. The public functions all end in Read, where a
 * null policy means that no signer is checked. The STDFileList forms put an STDFileListMaker
 * between Read and the caller's list, as a local that lives until the read is over.
 */
#include "sites/filelists/ReadFileList.h"

#include "formats/container/CompressedFileErrors.h"
#include "formats/mime/ReadMessageFile.h"
#include "sites/filelists/MultipartFileListMaker.h"
#include "sites/filelists/STDFileListMaker.h"

namespace {

void Read(const FileLocation& location, FileListReceiver& receiver, const SignatureAcceptancePolicy* policy) {
    try {
        MultipartFileListMaker maker;
        // Only unrecognized starting bytes lead on to the plain read; another failure, such as
        // passing the byte limit, goes out to the caller.
        ReadCompressedFile(location, policy ? maker(*policy, receiver) : maker(receiver), cMaxFileListBytes);
        return;
    } catch (const FileStartingBytesNotRecognized&) {
        // Not in the container: the list is stored as plain text.
    }
    // A new maker, so the second attempt inherits no level, leaf or merger state from the first.
    MultipartFileListMaker maker;
    ReadFile(location, policy ? maker(*policy, receiver) : maker(receiver), 0);
}

}  // namespace

void ReadFileList(const FileLocation& location, FileListReceiver& receiver, const SignatureAcceptancePolicy& policy) {
    Read(location, receiver, &policy);
}

void ReadFileList(const FileLocation& location, FileListReceiver& receiver) { Read(location, receiver, nullptr); }

void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     const SignatureAcceptancePolicy& policy) {
    STDFileListMaker maker;
    Read(location, maker(callerVersion, list), &policy);
}

void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list) {
    STDFileListMaker maker;
    Read(location, maker(callerVersion, list), nullptr);
}

void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     const SignatureAcceptancePolicy& policy, FileListHeaderSet& headers) {
    STDFileListMaker maker;
    Read(location, maker(callerVersion, list, headers), &policy);
}

void ReadSTDFileList(const FileLocation& location, uint32_t callerVersion, STDFileList& list,
                     FileListHeaderSet& headers) {
    STDFileListMaker maker;
    Read(location, maker(callerVersion, list, headers), nullptr);
}
