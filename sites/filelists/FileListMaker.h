// FileListMaker: reads one site file list message, plain (multipart/
// x-directory2) or signed (multipart/signed whose first part is a plain
// list), into a FileListReceiver: Start once with the list's header values,
// ReceiveFileListEntry per delivered entry in body order, ReceiveEnd. Only
// the header fields of the level that holds the entries count, so a signed
// list's values come from inside its signed part. The signature part is
// dropped unread: this reader checks no signature. Bundles (multipart/mixed)
// are not lists here. Reusable: operator() makes it ready for a new message.
// The receiver belongs to the caller; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/containers/ExtensibleArray.h"
#include "foundation/errors/DebuggableException.h"
#include "formats/mime/ContentTypeReceiver.h"
#include "formats/mime/MessageMaker.h"
#include "formats/mime/MessageReceiver.h"
#include "formats/mime/MultipartSplitter.h"
#include "crypto/signed/SignatureRemover.h"
#include "formats/mime/StructuredFieldMaker.h"
#include "sites/filelists/FileListEntryMaker.h"
#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListHeaderSetMaker.h"
#include "sites/filelists/FileListPartMaker.h"
#include "sites/filelists/FileListReceiver.h"

// The message (or a signed list's signed part) is neither multipart/
// x-directory2 nor multipart/signed.
ZIV_EXCEPTION_CLASS(NotAFileList, DebuggableException);

class FileListMaker : public MessageReceiver {
public:
    // Signed parts inside signed parts, at most; a deeper one throws
    // StackFull (each level is a further stage on every line's way).
    static constexpr uint32_t cMaxSignedLevels = 10;

    FileListMaker();
    FileListMaker(const FileListMaker&) = delete;
    FileListMaker& operator=(const FileListMaker&) = delete;
    ~FileListMaker() override;

    // Binds the receiver; releases what an earlier message left, clears the
    // header set.
    MessageReceiver& operator()(FileListReceiver& receiver);

    // The header values read so far for the current level; a caller that
    // read a level's fields itself puts them here after Start.
    FileListHeaderSet& HeaderSet() { return m_headers; }

    // A new level: type text/plain, header set cleared.
    void Start(uint32_t position) override;
    // "content-type" to its parser (ContentTypeParameterTooLong), every
    // other field to the header set.
    DataReceiver& StartField(uint32_t position, ConstData name) override;
    // Throws NotAFileList for a level of any other type, StackFull past
    // cMaxSignedLevels, MultipartBoundaryTooLong, and what the receiver's
    // Start throws.
    LineReceiver& StartBody(uint32_t position) override;
    // Ends the list after its entries (the receiver's ReceiveEnd) and
    // releases what the level made.
    void ReceiveEnd(uint32_t position) override;

private:
    enum class LevelKind : uint8_t { Unread, Directory, Signed };

    void ReleaseLevel(LevelKind kind);
    void ReleaseAll();

    FileListReceiver* m_receiver;
    ContentTypeReceiver m_contentType;
    StructuredFieldMaker m_fieldMaker;
    FileListHeaderSet m_headers;
    FileListHeaderSetMaker m_headerMaker;
    FileListEntryMaker m_entryMaker;
    FileListPartMaker m_partMaker;
    MessageMaker m_partMessage;
    std::vector<LevelKind> m_levels;
    uint32_t m_signedLevels = 0;
    ExtensibleArray<MultipartSplitter, 4> m_splitters;
    ExtensibleArray<MessageMaker, 3> m_messageMakers;
    ExtensibleArray<SignatureRemover, 3> m_removers;
};
