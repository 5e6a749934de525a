// ListedEntryCheck: how gathering keeps an unpacked archive entry: only when
// the working file list has an item whose stage location is the entry's
// target, that item has a SHA-1 and the entry's digest equals it. A kept
// entry gets the item's modification time and the event message
// "<operation>: Successfully extracted"; a refused one that matched an item
// "<operation>: Failed to extract". Also the most plain bytes an archive for
// the list may unpack to. Main thread; the list must outlive the check.
#pragma once

#include <cstdint>

#include "sites/gathering/SiteArchiveUnpacker.h"
#include "sites/gathering/ListedNameIndex.h"

class Site;
class STDFileList;

class ListedEntryCheck : public StagedEntryCheck {
public:
    // operation: "ExtractFiles" or "ApplyDiffFile".
    ListedEntryCheck(const Site& site, const STDFileList& list, const char* operation)
        : m_site(site), m_index(list), m_operation(operation) {}
    bool Accept(const FileLocation& target, const OpenSSLHashValue& sha1) override;

    // The bytes the list's files take in an archive, each with the largest
    // record header (two 255-byte texts and the fixed fields), and the end
    // mark; a difference archive may take twice the files' bytes (insert
    // instructions carry their own opcodes). Saturates rather than wraps.
    static uint64_t ArchiveByteLimit(const STDFileList& list, bool difference);
    // The most bytes the archive file itself may take on the wire: the
    // compressed container's signature and checksum, then a zlib stream of
    // ArchiveByteLimit plain bytes at zlib's worst case (stored blocks, as
    // for data that does not compress). A download of the archive is cut
    // there, whatever size the reply announced.
    static uint64_t ArchiveFileByteLimit(const STDFileList& list, bool difference);

private:
    const Site& m_site;
    ListedNameIndex m_index;
    const char* m_operation;
};
