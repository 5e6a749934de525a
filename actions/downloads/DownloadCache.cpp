#include "actions/downloads/DownloadCache.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/downloads/DownloadManager.h"
#include "crypto/openssl/digests/HashFile.h"
#include "crypto/openssl/digests/OpenSSLHash.h"
#include "foundation/bytes/Ascii.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"

namespace {

constexpr const char* cUtilitiesName = "Utilities";
constexpr const char* cDownloadsName = "Downloads";
constexpr const char* cSHA1Type = "sha1";
// A SHA-1 digest is 20 bytes, two hexadecimal digits each.
constexpr uint32_t cSHA1DigestLength = 40;
constexpr uint64_t cBytesPerMiB = 1048576;
constexpr TimeInterval cCleanUpInterval = TimeInterval::Seconds(3600);
// A file used more recently than this is never removed.
constexpr TimeInterval cProtectedUse = TimeInterval::Seconds(86400);

struct AreaFile {
    FileLocation location;
    uint64_t length;
    Instant used;
};

}  // namespace

void DownloadCache::SetCacheLoc(const FileLocation& root) {
    m_cacheRoot = root;
    m_utilitiesCache = FileLocation(root, cUtilitiesName);
    m_downloadsCache = FileLocation(root, cDownloadsName);
    DownloadManager::CreateFolderWithParents(m_cacheRoot);
    DownloadManager::CreateFolderWithParents(m_utilitiesCache);
    DownloadManager::CreateFolderWithParents(m_downloadsCache);
}

bool DownloadCache::IsCacheableDigest(const Stringy& type, const Stringy& digest) {
    if (!type.EqualIgnoringCase(cSHA1Type)) return false;
    return digest.GetLength() == cSHA1DigestLength && Ascii::HexDigits().ContainsAll(digest.AsConstData());
}

Stringy DownloadCache::CacheName(const Stringy& digest) {
    Stringy name = digest;
    name.MakeLower();
    return name;
}

bool DownloadCache::FindFileInCache(const Stringy& digest, FileLocation& found) const {
    if (!IsCacheableDigest(cSHA1Type, digest) || m_cacheRoot.IsEmpty()) return false;
    const Stringy name = CacheName(digest);
    for (const FileLocation* area : {&m_utilitiesCache, &m_downloadsCache}) {
        FileLocation candidate(*area, name.CString());
        FileItem item;
        if (item.TryToGet(candidate) && item.IsFile()) {
            found = candidate;
            return true;
        }
    }
    return false;
}

void DownloadCache::AddOrTouchFile(const FileLocation& file, bool utility, const Stringy& digest,
                                   const Stringy& type) {
    if (!type.EqualIgnoringCase(cSHA1Type)) {
        const std::string entry = std::string("ClientDownloadManager: attempt to add file (") + file.FullPathName() +
                                  ") with unrecognized hash type (" + type.CString() + ")";
        Log::MakeEntry(entry.c_str());
        return;
    }
    if (!IsCacheableDigest(type, digest) || m_cacheRoot.IsEmpty()) return;
    const FileLocation& area = utility ? m_utilitiesCache : m_downloadsCache;
    const FileLocation cached(area, CacheName(digest).CString());
    FileItem item;
    if (item.TryToGet(cached) && item.IsFile()) {
        Touch(cached);
        return;
    }
    // A copy that fails part-way stays under its temporary name, never under
    // the digest; the clean-up removes such a leftover by its age.
    const FileLocation temporary = FileUtilities::LocationForTemporaryFile(area);
    ScopeExit removeTemporary([&temporary] {
        try {
            FileUtilities::ForceNonexistence(temporary);
        } catch (const FileIOError&) {
            // Left for the clean-up; the original error is the one to report.
        }
    });
    FileUtilities::CopyFile(file, temporary);
    FileUtilities::MoveFile(temporary, cached);
    removeTemporary.Release();
}

bool DownloadCache::FindVerifiedFile(const Stringy& type, const Stringy& digest, FileLocation& cached) {
    if (!IsCacheableDigest(type, digest)) return false;
    FileLocation found;
    if (!FindFileInCache(digest, found)) return false;
    const std::string actual = HashFile(found, SHA1(), 0).AsHexString();
    if (actual != CacheName(digest).CString()) {
        FileUtilities::DeleteFile(found);
        return false;
    }
    cached = found;
    return true;
}

void DownloadCache::CopyOut(const FileLocation& cached, const FileLocation& target) {
    FileUtilities::ForceCopyFile(cached, target);
    Touch(cached);
}

bool DownloadCache::CleanUpIfDue() {
    const Instant now = Instant::Now();
    if (now < m_lastCleanUp + cCleanUpInterval && now > m_lastCleanUp) return false;
    m_lastCleanUp = now;
    CleanUpOldCacheFiles();
    return true;
}

void DownloadCache::CleanUpOldCacheFiles() {
    CleanUtilityCache();
    CleanDownloadCache();
}

void DownloadCache::CleanUtilityCache() {
    CleanArea(m_utilitiesCache, uint64_t(OptionsManager::The().GetUtilitiesCacheLimitMB()) * cBytesPerMiB);
}

void DownloadCache::CleanDownloadCache() {
    CleanArea(m_downloadsCache, uint64_t(OptionsManager::The().GetDownloadsCacheLimitMB()) * cBytesPerMiB);
}

void DownloadCache::CleanArea(const FileLocation& area, uint64_t limitBytes) {
    if (area.IsEmpty()) return;
    std::vector<AreaFile> files;
    uint64_t total = 0;
    for (FileLoop loop(area); loop.Unfinished(); ++loop) {
        const FileItem& item = loop.Item();
        if (!item.IsFile()) continue;
        files.push_back({loop.Current(), item.Length(), item.ModificationTime()});
        total += item.Length();
    }
    if (total < limitBytes) return;
    std::stable_sort(files.begin(), files.end(),
                     [](const AreaFile& a, const AreaFile& b) { return a.used < b.used; });
    const Instant protectedFrom = Instant::Now() - cProtectedUse;
    size_t remaining = files.size();
    for (const AreaFile& file : files) {
        if (remaining <= 1 || total < limitBytes) return;
        if (file.used >= protectedFrom) return;
        total -= file.length;
        --remaining;
        try {
            FileUtilities::DeleteFile(file.location);
        } catch (const FileIOError&) {
            // Counted as gone all the same, so that the walk ends; the next
            // clean-up tries again.
        }
    }
}

void DownloadCache::Touch(const FileLocation& cached) {
    FileItem item(cached);
    item.SetModificationTime(Instant::Now());
    item.Set();
}
