// SiteArchiveUnpacker: unpacks a full-site or difference archive file into a
// site's staging directory, entry by entry. Every entry is written to its
// conditioned name in the staging directory while its SHA-1 is computed; the
// caller's StagedEntryCheck then keeps it or not. The write-back of what is
// written is started as it goes, and each kept entry is handed to the
// caller's FileFlushQueue when there is one, so that the merge's flush of
// each staged file before its renames finds it on its way or done. A bad
// entry (refused by the check, a write failure, a missing current
// file, a bad difference instruction) is deleted and the next entry is
// unpacked; an entry named "." or ".." is skipped, and a target that cannot
// be opened is never deleted; a bad record header ends the unpacking, and the
// entries already kept stay staged. One thread at a time; the check belongs
// to the caller.
#pragma once

#include <cstdint>

#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "foundation/streams/DataReader.h"
#include "foundation/strings/FileLocation.h"

class FileFlushQueue;

// How gathering judges one unpacked entry against its file list.
class StagedEntryCheck {
public:
    virtual ~StagedEntryCheck() = default;
    // The entry was written to target with this SHA-1: true keeps it (the
    // check may set its time and log), false has it deleted. An exception
    // counts as false.
    virtual bool Accept(const FileLocation& target, const OpenSSLHashValue& sha1) = 0;
};

class SiteArchiveUnpacker {
public:
    // The piece of an entry read, hashed and written at a time.
    static constexpr uint32_t cCopyPiece = 262144;
    // Written bytes of an entry after which their write-back to the disk
    // is started (and at the entry's end).
    static constexpr uint64_t cWriteBackRun = 8u << 20;

    // byteLimit: the most plain bytes the archive's container may hold.
    // flushes, when not null, is handed every kept entry (closed, checked)
    // and must outlive the unpacker.
    SiteArchiveUnpacker(const FileLocation& stagingDirectory, uint64_t byteLimit, FileFlushQueue* flushes = nullptr)
        : m_staging(stagingDirectory), m_byteLimit(byteLimit), m_flushes(flushes) {}

    // A full-site archive: every entry is a whole file. Returns the number
    // of entries kept. Throws what opening and reading the container throws
    // (FileStartingBytesNotRecognized, ZlibError, UntrustedByteLimitExceeded,
    // the file layer's errors) and what a record header throws (FormatError,
    // the date reader's exception, NoMoreData).
    uint32_t ExtractFiles(const FileLocation& archive, StagedEntryCheck& check);
    // The same over the container's bytes from another reader; archive
    // names the file they are read from (no entry may overwrite it).
    uint32_t ExtractFiles(DataReader& container, const FileLocation& archive, StagedEntryCheck& check);
    // A difference archive: entries named "__dif_" (any case) and a file's
    // name rebuild that file of the site directory from its difference
    // instructions; the others are whole files. Throws as ExtractFiles.
    uint32_t ApplyDiffFile(const FileLocation& archive, const FileLocation& siteDirectory, StagedEntryCheck& check);

    // Entries unpacked but not kept so far (refused by the check, or not
    // written or read whole); skipped names do not count.
    uint32_t Dropped() const { return m_dropped; }

private:
    uint32_t Unpack(DataReader& container, const FileLocation& archive, const FileLocation* siteDirectory,
                    StagedEntryCheck& check);

    FileLocation m_staging;
    uint64_t m_byteLimit;
    FileFlushQueue* m_flushes;
    uint32_t m_dropped = 0;
};
