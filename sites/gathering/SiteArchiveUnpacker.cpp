#include "sites/gathering/SiteArchiveUnpacker.h"

#include <fcntl.h>

#include <algorithm>
#include <vector>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "formats/container/CompressedFileReader.h"
#include "foundation/bytes/Ascii.h"
#include "runtime/files/FileFlushQueue.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWriter.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/storage/StoragePath.h"
#include "sites/gathering/ApplyDiffInstructions.h"
#include "sites/gathering/SiteArchiveReader.h"

namespace {

const ConstData cDifferencePrefix("__dif_");

bool IsDifferenceEntry(const Stringy& name) {
    ConstData text = name.AsConstData();
    return text.Length() >= cDifferencePrefix.Length() &&
           Ascii::EqualIgnoringCase(text.Sub(0, cDifferencePrefix.Length()), cDifferencePrefix);
}

// Asks the kernel to start writing the bytes of [from, from + length) to
// the disk now, without waiting: the merge's flush of each staged file
// before its renames then finds them mostly written instead of writing the
// whole site at once.
// Only a hint; a file system that cannot do it is flushed as before.
void StartWriteBack(const FileWritingPath& path, uint64_t from, uint64_t length) {
    (void)sync_file_range(path.Descriptor(), static_cast<off64_t>(from), static_cast<off64_t>(length),
                          SYNC_FILE_RANGE_WRITE);
}

void CopyEntry(SiteArchiveReader& archive, const FileWritingPath& path, FileWriter& output, DataReceiver& digest,
               std::vector<byte>& piece) {
    uint64_t unflushed = 0;
    while (!archive.Finished()) {
        uint32_t n = std::min<uint32_t>(archive.Remaining(), static_cast<uint32_t>(piece.size()));
        archive >> Data(piece.data(), n);
        output << ConstData(piece.data(), n);
        digest.Receive(ConstData(piece.data(), n));
        if (output.Position() - unflushed >= SiteArchiveUnpacker::cWriteBackRun) {
            StartWriteBack(path, unflushed, output.Position() - unflushed);
            unflushed = output.Position();
        }
    }
    if (output.Position() > unflushed) StartWriteBack(path, unflushed, output.Position() - unflushed);
}

void DeleteQuietly(const FileLocation& target) {
    try {
        FileUtilities::ForceNonexistence(target);
    } catch (const DebuggableException&) {
        // Left for the next clean-up of the staging directory, which deletes
        // whatever no listed file accounts for.
    }
}

}  // namespace

uint32_t SiteArchiveUnpacker::ExtractFiles(const FileLocation& archive, StagedEntryCheck& check) {
    FileReadingPath archivePath(archive);
    FileReader container(archivePath, 0);
    return Unpack(container, archive, nullptr, check);
}

uint32_t SiteArchiveUnpacker::ExtractFiles(DataReader& container, const FileLocation& archive,
                                           StagedEntryCheck& check) {
    return Unpack(container, archive, nullptr, check);
}

uint32_t SiteArchiveUnpacker::ApplyDiffFile(const FileLocation& archive, const FileLocation& siteDirectory,
                                            StagedEntryCheck& check) {
    FileReadingPath archivePath(archive);
    FileReader container(archivePath, 0);
    return Unpack(container, archive, &siteDirectory, check);
}

uint32_t SiteArchiveUnpacker::Unpack(DataReader& container, const FileLocation& archive,
                                     const FileLocation* siteDirectory, StagedEntryCheck& check) {
    CompressedFileReader plain(container, m_byteLimit);
    SiteArchiveReader records(plain);
    uint32_t kept = 0;
    std::vector<byte> piece(cCopyPiece);
    while (records.NextEntry()) {
        Stringy name = records.Entry().name;
        bool difference = siteDirectory && IsDifferenceEntry(name);
        if (difference) name = name.Mid(static_cast<int32_t>(cDifferencePrefix.Length()));
        Stringy safe = StoragePath::ConditionNameComponent(name);
        // "." and ".." name no file; they would reach the staging directory itself or its parent.
        if (safe.IsEmpty() || safe.Compare(".") == 0 || safe.Compare("..") == 0) continue;
        FileLocation target(m_staging, safe.CString());
        // An entry may not overwrite the archive being read.
        if (target == archive) continue;
        bool good = false;
        bool created = false;
        try {
            FileWritingPath targetPath(target, FileWritingPath::OpenNewFileOrAsNewFile{}, AdviceFileTypes::Miscellany());
            created = true;
            FileWriter output(targetPath, 0);
            OpenSSLHash digest;
            digest(SHA1()).Start();
            if (difference) {
                FileReadingPath currentPath(FileLocation(*siteDirectory, safe.CString()));
                FileReader current(currentPath, 0);
                ApplyDiffInstructions(records.Entry().size, records, current, output, digest);
            } else {
                CopyEntry(records, targetPath, output, digest, piece);
            }
            digest.ReceiveEnd();
            targetPath.Close();
            good = check.Accept(target, digest.Value());
        } catch (const DebuggableException&) {
            // An entry that cannot be written or read whole is not kept.
            good = false;
        }
        if (good) {
            ++kept;
            if (m_flushes) m_flushes->Add(target);
            continue;
        }
        ++m_dropped;
        if (created) {
            // Only what this entry wrote is deleted: a target that could not
            // be opened (a directory of that name, say) is left alone.
            DeleteQuietly(target);
        }
    }
    return kept;
}
