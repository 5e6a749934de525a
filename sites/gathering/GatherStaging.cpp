// The staging rules of Gather: which staged files still stand for a listed
// item, the look-ups by stage and local location, the clean-up of the
// staging directory and the cost of what is still missing.
#include <openssl/evp.h>

#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileUtilities.h"
#include "crypto/openssl/digests/HashFile.h"
#include "runtime/storage/StoragePath.h"
#include "sites/gathering/GatherCost.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/gathering/Gather.h"
#include "sites/gathering/ListedNameIndex.h"

namespace {

// A 64-bit file length equals a 32-bit listed size only with a high half of 0.
bool LengthIsSize(uint64_t length, uint32_t size) { return length == size; }

}  // namespace

bool FileMatchesSTDFileItem(const STDFileItem& item, const FileLocation& file) {
    // Without a SHA-1 the contents cannot be verified, so such an item matches no file, not even
    // one of the right size.
    if (item.SHA1().Length() == 0) return false;
    FileItem entry;
    // The length is compared before hashing, so a file of the wrong size is refused without its
    // contents being read.
    if (!entry.TryToGet(file) || !entry.IsFile() || !LengthIsSize(entry.Length(), item.Size())) return false;
    try {
        return HashFile(file, EVP_sha1(), 0) == item.SHA1();
    } catch (const DebuggableException&) {
        // A file that cannot be read matches nothing; it is fetched again.
        return false;
    }
}

bool Gather::AlreadyStaged(const FileLocation& staged, const Site& site, const ListedNameIndex& working) {
    FileItem entry;
    if (!entry.TryToGet(staged)) return false;
    for (const STDFileItem* item : working.ItemsAt(site.GatherDirectory(), staged)) {
        // With items of 100 and 200 bytes at one stage location, a 200-byte file skips the first
        // and is hashed against the second; the first item of equal size decides alone.
        if (!LengthIsSize(entry.Length(), item->Size())) continue;
        return FileMatchesSTDFileItem(*item, staged);
    }
    return false;
}

bool Gather::AlreadyStaged(const FileLocation& staged, const Site& site, const STDFileList& working) {
    return AlreadyStaged(staged, site, ListedNameIndex(working));
}

bool Gather::STDFileListFinalLocationInList(const STDFileList& list, const Site& site, const FileLocation& location) {
    return ListedNameIndex(list).FirstAt(site.SiteDirectory(), location) != nullptr;
}

const STDFileItem* Gather::STDFileListFindItemOnStage(const STDFileList& list, const Site& site,
                                                      const FileLocation& location) {
    // The temporary index ends with this call, so the result relies on pointing into the list's
    // own items; keep the list alive while using it.
    return ListedNameIndex(list).FirstAt(site.GatherDirectory(), location);
}

void Gather::CleanupSite(const STDFileList& working) {
    // Built once for the whole loop, since the overload taking a list would index it again for
    // every staged file.
    const ListedNameIndex index(working);
    for (FileLoop loop(m_staging); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile()) continue;
        const FileLocation& file = loop.Current();
        try {
            if (!AlreadyStaged(file, m_site, index)) FileUtilities::ForceNonexistence(file);
        } catch (const DebuggableException&) {
            // A stray file that cannot go does no harm; one that stands in
            // for a listed item would be merged, so that failure counts.
            if (index.FirstAt(m_site.GatherDirectory(), file)) throw;
        }
    }
}

// Decides from sizes, times and list entries without reading the local file. False means only that
// this quick test failed; the file may still match by SHA-1.
bool Gather::UpToDate(const STDFileItem& item, const STDFileList& working, const STDFileList& stored,
                      bool storedRead, const STDFileItem** storedItem) const {
    if (storedItem) *storedItem = nullptr;
    if (!storedRead) return false;
    FileItem local;
    if (!local.TryToGet(StoragePath::LocalSiteFile(m_site.SiteDirectory(), item.Name()))) return false;
    if (!local.IsFile() || !LengthIsSize(local.Length(), item.Size())) return false;
    const Instant localTime = FileItem::RoundToFileSystem(local.ModificationTime());
    // The same list passed twice leaves no earlier entry to compare, so size and time suffice, and
    // storedItem stays null although the result is true.
    if (&working == &stored) return localTime == item.RoundedModificationTime();
    const STDFileItem* previous = stored.FindByName(item.Name().AsConstData());
    if (!previous || previous->Size() != item.Size() || previous->RoundedModificationTime() != localTime) return false;
    // Size and time cannot show that the contents changed between the two lists; differing SHA-1
    // values do.
    if (!(previous->SHA1() == item.SHA1())) return false;
    if (storedItem) *storedItem = previous;
    return true;
}

uint32_t Gather::SyncSiteByFileCost(const STDFileList& working, const STDFileList& stored, bool storedRead) {
    uint32_t files = 0;
    uint32_t bytes = 0;
    for (STDFileLoop loop(working); loop.Unfinished(); ++loop) {
        if (UpToDate(*loop, working, stored, storedRead, nullptr)) continue;
        const FileLocation local = StoragePath::LocalSiteFile(m_site.SiteDirectory(), loop->Name());
        const FileLocation stage = StoragePath::StageLocation(m_staging, loop->Name());
        // Catches files that failed UpToDate although their contents are right, for example
        // because only the time differs or no stored list was read.
        if (FileMatchesSTDFileItem(*loop, local)) {
            FileUtilities::ForceCopyFile(local, stage);
            FileItem copy(stage);
            // The copy takes the listed time, the one UpToDate compares, rather than keeping
            // whatever time the local file had.
            copy.SetModificationTime(loop->RoundedModificationTime());
            copy.Set();
            continue;
        }
        FileItem staged;
        // A staged file is tested only for existence, so CleanupSite must have removed mismatches
        // first. Reserved locations are left out of the cost as well.
        if (staged.TryToGet(stage) || StoragePath::IsReservedFileLocation(local)) continue;
        ++files;
        // An unsigned sum that wraps is smaller than its start: 0xFFFFFFF0 + 0x20 gives 0x10, so
        // the total stays at 0xFFFFFFFF.
        bytes = bytes + loop->Size() < bytes ? 0xFFFFFFFFu : bytes + loop->Size();
    }
    // Three missing files of 10240 bytes together cost 2 + 6 = 8; a full archive of 25600 bytes
    // costs 5 + 2 = 7 and would be cheaper.
    return GatherCost::SyncCost(files, bytes);
}
