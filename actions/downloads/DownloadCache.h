// DownloadCache: the files earlier actions downloaded, kept under their
// SHA-1 so that a later action that needs the same file gets a copy from
// disk instead of a new transfer. Below one root lie two areas, "Utilities"
// for files marked as utilities and "Downloads" for all others; a cached
// file lies directly in its area, named by its digest as 40 lower-case
// hexadecimal digits, and its modification time is its last use. There is
// no index file. Each area is held below its size limit (client settings, in
// MiB) by a clean-up that runs at most once an hour, never removes a file
// used within the last day and always leaves one file.
//
// A digest text becomes a file name only when it is exactly 40 hexadecimal
// digits (either case): anything else ("../../x", a longer or shorter text)
// is neither looked up nor added, so no name from an action can reach
// outside an area.
//
// Owned by ClientDownloadManager; main thread only (job threads never touch
// the cache: files reach a job directory through CopyOut before the job's
// thread starts). Its time is the process's clock (Instant::Now), which tests
// replace, so that use times and the hourly clean-up need no waiting.
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"

class DownloadCache {
public:
    // No areas yet (every lookup fails, additions and clean-ups do nothing)
    // until SetCacheLoc; the last clean-up at 1970, so the first due test
    // cleans. The time is the process's clock (Instant::Now).
    DownloadCache() = default;
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    // The root, "Utilities" and "Downloads" below it, each created with its
    // parents. Throws the file errors of creating them (the locations are
    // kept all the same).
    void SetCacheLoc(const FileLocation& root);
    const FileLocation& GetCacheRoot() const { return m_cacheRoot; }
    const FileLocation& GetUtilitiesCache() const { return m_utilitiesCache; }
    const FileLocation& GetDownloadsCache() const { return m_downloadsCache; }

    // Whether type is "sha1" (ignoring case) and digest is 40 hexadecimal
    // digits: the only entries the cache serves or keeps.
    static bool IsCacheableDigest(const Stringy& type, const Stringy& digest);
    // The cache name of an acceptable digest: the digest in lower case.
    static Stringy CacheName(const Stringy& digest);

    // True, and the file in found, when a regular file named by the digest
    // lies in "Utilities" (looked at first) or "Downloads"; false for a
    // digest that is not 40 hexadecimal digits.
    bool FindFileInCache(const Stringy& digest, FileLocation& found) const;

    // Puts file into its area (utility: "Utilities", else "Downloads"), or
    // sets the use time of the copy already there to now. A type other than
    // "sha1" (ignoring case) writes the client log entry "ClientDownloadManager:
    // attempt to add file (<path>) with unrecognized hash type (<type>)" and
    // changes nothing; a digest that is not 40 hexadecimal digits changes
    // nothing. The copy goes in under a temporary name and is renamed into
    // place, so a failure never leaves a partial file under a digest name;
    // it keeps the source's modification time. Throws the file errors of
    // copying, renaming and touching.
    void AddOrTouchFile(const FileLocation& file, bool utility, const Stringy& digest, const Stringy& type);

    // The cached file of a cacheable entry whose content still has its
    // digest: true and its location in cached. A cached file whose SHA-1
    // differs from its name is deleted (the caller fetches it again) and
    // gives false, as do a non-cacheable entry and a digest not in the
    // cache. Throws the file errors of hashing and deleting and the OpenSSL
    // failures of the digest.
    bool FindVerifiedFile(const Stringy& type, const Stringy& digest, FileLocation& cached);
    // Copies a cached file to target (replacing what is there) and sets its
    // use time to now. Throws the file errors of copying and touching.
    void CopyOut(const FileLocation& cached, const FileLocation& target);

    // Runs CleanUpOldCacheFiles when an hour has passed since the last
    // clean-up, or when the clock went back to or before it; true when it
    // ran.
    bool CleanUpIfDue();
    // CleanUtilityCache, then CleanDownloadCache.
    void CleanUpOldCacheFiles();
    // Hold one area below its limit (OptionsManager, × 1048576 bytes): while
    // the total length of its files is at or above the limit and more than
    // one file is left, the least recently used file is deleted, unless it
    // was used within the last day, which ends the clean-up. Deletion errors
    // are ignored (the file counts as gone, so the walk ends).
    void CleanUtilityCache();
    void CleanDownloadCache();

private:
    void CleanArea(const FileLocation& area, uint64_t limitBytes);
    // Sets a cached file's modification time to now.
    void Touch(const FileLocation& cached);

    FileLocation m_utilitiesCache;
    FileLocation m_downloadsCache;
    FileLocation m_cacheRoot;
    Instant m_lastCleanUp;
};
