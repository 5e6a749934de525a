#include "sites/gathering/ListedEntryCheck.h"

#include <string>

#include "runtime/files/FileItem.h"
#include "runtime/logs/EMsg.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/gathering/Gather.h"

namespace {
// Marker, name length, name, date length, date, size.
constexpr uint64_t cLargestRecordHeader = 1 + 1 + 255 + 1 + 255 + 4;
// The marker and the zero name length that end an archive.
constexpr uint64_t cArchiveEnd = 2;
// "##SC001" with its zero byte, then the 4-byte CRC-32.
constexpr uint64_t cContainerHeader = 8 + 4;

// zlib's compressBound: the longest stream deflate makes of plain bytes.
uint64_t ZlibStreamBound(uint64_t plain) { return plain + (plain >> 12) + (plain >> 14) + (plain >> 25) + 13; }
}  // namespace

bool ListedEntryCheck::Accept(const FileLocation& target, const OpenSSLHashValue& sha1) {
    const STDFileItem* item = m_index.FirstAt(m_site.GatherDirectory(), target);
    if (!item) return false;
    const std::string prefix = std::string(m_operation) + ": ";
    if (item->SHA1().Length() == 0 || !(item->SHA1() == sha1)) {
        EMsg::DebugMessage((prefix + "Failed to extract").c_str(), target.Name());
        return false;
    }
    FileItem staged(target);
    staged.SetModificationTime(item->RoundedModificationTime());
    staged.Set();
    EMsg::DebugMessage((prefix + "Successfully extracted").c_str(), target.Name());
    return true;
}

uint64_t ListedEntryCheck::ArchiveByteLimit(const STDFileList& list, bool difference) {
    uint64_t limit = cArchiveEnd;
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop) {
        const uint64_t bytes = difference ? 2ull * loop->Size() : loop->Size();
        limit += cLargestRecordHeader + bytes;
    }
    return limit;
}

uint64_t ListedEntryCheck::ArchiveFileByteLimit(const STDFileList& list, bool difference) {
    return cContainerHeader + ZlibStreamBound(ArchiveByteLimit(list, difference));
}
