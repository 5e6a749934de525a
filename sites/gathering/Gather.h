// Gather: one synchronisation of one subscribed site. SyncSite verifies the
// stored file list, asks the relay for the site directory, verifies the new
// list under the keys of the site's masthead, fetches what is missing (a
// difference archive, the full archive or file by file, whichever costs
// least) into the site's staging directory ("Get" in "__Local"), keeping
// only files whose size and SHA-1 match the list, and merges the complete
// set into the site directory and the content index (SiteMerge). The site
// then records its new version and the outcome. The gather manager makes one
// Gather per site and pass; it lives for that one call. Main thread only
// (but for the unpacking of a full archive while it arrives and the flushes
// of the files it stages, on threads that end before the call returns).
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"
#include "formats/url/URL.h"
#include "transport/http/TransportStatus.h"

class AuthenticationHandler;
class DirectoryHeaderHandler;
class FileFlushQueue;
class InspectorContext;
class ListedNameIndex;
class PKCS7SignaturePolicy;
class SignatureAcceptancePolicy;
class SignatureSet;
class Site;
class STDFileItem;
class STDFileList;

class Gather {
public:
    // Run after every listed file is staged and before anything is merged;
    // a status other than success stops the synchronisation with it (the
    // staged files stay for the next one).
    using CheckFunction = TransportStatus (*)(const STDFileList& list, Site& site);
    // Told the id of every held notation whose item the merge found gone.
    using RemovalCallback = void (*)(unsigned long long id, const Site& site);

    explicit Gather(Site& site);
    ~Gather();
    Gather(const Gather&) = delete;
    Gather& operator=(const Gather&) = delete;

    // The engine context in which the file lists' site-level relevance is
    // evaluated: the content hooks' (SiteContentHooks::EvaluationContext)
    // at construction. Null: the relevance counts as not evaluated and every
    // list is kept whole.
    void SetEvaluationContext(InspectorContext* context) { m_context = context; }

    // Brings the site to the version its relay announces. check may be null
    // (nothing to check); removed may be null. masthead: the masthead file
    // whose signers may sign the site's file list. gatherURL: the relay's
    // "...ZIVGatherMirror.exe?url=<site URL>" or the site's own gather URL.
    // Returns the outcome (also recorded with Site::FinishedSync):
    //  0 success; a transport status of the directory request or a fetch;
    //  1 the new list cannot be read (detail: the gather URL);
    //  10 "Missing or incorrectly formatted server date." (detail);
    //  15 a FileIOError or FormatError outside the merge;
    //  22 the disk filled or failed (ENOSPC, EIO) while merging: the site's
    //     data is not at fault, it stays and is gathered again;
    //  17 a fetched file's size or SHA-1 differs from the list's;
    //  18 the new list is not signed by an authorized key (detail: the
    //     exception's text); 19 a signer of it is revoked;
    //  24 "Site data corrupted." any other merge failure;
    //  3 any other of the project's exceptions (DebuggableException).
    // DeferredAction, std::bad_alloc and anything else pass on to the
    // caller, the failed synchronisation recorded first.
    TransportStatus SyncSite(CheckFunction check, const char* agent, RemovalCallback removed,
                             const FileLocation& masthead, const char* gatherURL, bool brokenUrls,
                             AuthenticationHandler& credentials);

    // Deletes the target when it exists, then fetches the directory into it
    // with the handler seeing the reply headers. The transport's status.
    static TransportStatus GetSiteDirectory(const URL& request, const FileLocation& target,
                                            DirectoryHeaderHandler& headers, AuthenticationHandler& credentials);

    // Fetches one listed file into target (deleted first): from the
    // local-address base when there is one (followed by the HA URL name when
    // useHAName and the item has one, else by the URL's file name), else from
    // the item's URL, which is handed back in usedURL. Code 17 when the file
    // arrives but its size or SHA-1 differs from the item's; a body that
    // runs past the item's size is cut there (code 23) and deleted.
    TransportStatus GetSiteFile(const STDFileItem& item, const FileLocation& target, const char* agent,
                                AuthenticationHandler& credentials, bool useHAName, Stringy& usedURL);

    // The cost (GatherCost) of the listed files still to fetch; a local file
    // that matches its item by size and SHA-1 is copied to the stage and
    // costs nothing.
    uint32_t SyncSiteByFileCost(const STDFileList& working, const STDFileList& stored, bool storedRead);

    // Fetches the remaining files one by one, runs check, then merges
    // (SiteMerge). siteChanged is set when the merge changed the site
    // directory.
    TransportStatus SyncSiteByFile(const STDFileList& working, const STDFileList& stored, bool storedRead,
                                   bool& siteChanged, CheckFunction check, const char* agent,
                                   RemovalCallback removed, AuthenticationHandler& credentials, bool useHANames);

    // Fetch an archive into "__TempUpdateFilename" of the staging directory
    // and unpack it there (the full archive, or the difference archive over
    // the site directory); an archive that arrives but cannot be unpacked
    // still reports the download's success. The full archive is unpacked
    // on a second thread while it arrives (ArrivingArchiveUnpacker), and
    // again after the download when that did not take every entry. The
    // download is cut (code 23) past archiveSize when that is not 0, and in
    // any case past what an archive of the list's files may take
    // (ListedEntryCheck::ArchiveFileByteLimit). The temporary file is gone
    // afterwards, whatever the outcome. Each entry kept is flushed to the
    // disk on a third thread while the next are unpacked (FileFlushQueue);
    // the merge of this Gather waits for those flushes.
    TransportStatus SyncSiteFull(const STDFileList& working, const char* agent, const URL& archive,
                                 uint32_t archiveSize, AuthenticationHandler& credentials);
    TransportStatus SyncSiteDiff(const STDFileList& working, const char* agent, const URL& archive,
                                 AuthenticationHandler& credentials);

    // Deletes every regular file of the staging directory that does not
    // match a listed item (AlreadyStaged). A failure on the stage location
    // of a listed item passes on; others are ignored.
    void CleanupSite(const STDFileList& working);

    // The staged file matches the first item with its length and stage
    // location, by SHA-1.
    static bool AlreadyStaged(const FileLocation& staged, const Site& site, const STDFileList& working);
    // The same over an index of the working list (the clean-up's many files).
    static bool AlreadyStaged(const FileLocation& staged, const Site& site, const ListedNameIndex& working);
    // Some item's local location (its name in the site directory) is location.
    static bool STDFileListFinalLocationInList(const STDFileList& list, const Site& site,
                                               const FileLocation& location);
    // The first item whose stage location is location; null when none.
    static const STDFileItem* STDFileListFindItemOnStage(const STDFileList& list, const Site& site,
                                                         const FileLocation& location);

private:
    // Where the archives of the new version lie: named by the directory
    // reply (fromReply) or, without such headers, by the working list.
    struct ArchiveChoice {
        URL diff;
        URL full;
        uint32_t fullSize = 0;
        bool fromReply = false;
    };

    // SyncSite without recording the outcome.
    TransportStatus Synchronize(CheckFunction check, const char* agent, RemovalCallback removed,
                                const FileLocation& masthead, const char* gatherURL, bool brokenUrls,
                                AuthenticationHandler& credentials);
    // The stored list read and verified, its site-level relevance applied;
    // false (the list reset) when any of that fails. DeferredAction passes on.
    bool ReadStoredList(STDFileList& stored, const PKCS7SignaturePolicy& policy);
    // The stored list was read and names the site's version.
    bool ClientHoldsSiteVersion(const STDFileList& stored, bool storedRead) const;
    // The relay's directory request for the gather URL and the stored list.
    URL DirectoryRequest(const char* gatherURL, bool brokenUrls, const STDFileList& stored) const;
    // Records the reply's server date as the last counted time and takes its
    // local-address base; code 10 for a server date that cannot be read.
    TransportStatus TakeReplyDateAndBase(const URL& request, const DirectoryHeaderHandler& headers);
    // The new list read and verified into fresh; codes 1, 18 and 19 as SyncSite.
    TransportStatus ReadNewList(STDFileList& fresh, const PKCS7SignaturePolicy& policy, const char* gatherURL);
    // The relay confirmed the stored list: its empty reply goes.
    void DropCurrentNewList();
    ArchiveChoice ArchivesOf(const URL& request, const DirectoryHeaderHandler& headers,
                             const STDFileList& working) const;
    // Cleans the stage, fetches by the cheapest way and merges.
    TransportStatus FetchAndMerge(const STDFileList& working, const STDFileList& stored, bool storedRead,
                                  const ArchiveChoice& archives, CheckFunction check, const char* agent,
                                  RemovalCallback removed, AuthenticationHandler& credentials);
    // After a successful merge: the revocation store of a custom or action
    // site, the new list kept as the stored one, the site's new version.
    void KeepSyncedList(const STDFileList& working, bool listIsCurrent, const PKCS7SignaturePolicy& policy);
    // Downloads an archive of at most byteLimit bytes into temporary; a
    // failed download leaves no file there.
    TransportStatus FetchArchive(const char* agent, const URL& archive, const FileLocation& temporary,
                                 uint64_t byteLimit, AuthenticationHandler& credentials);
    bool UpToDate(const STDFileItem& item, const STDFileList& working, const STDFileList& stored,
                  bool storedRead, const STDFileItem** storedItem) const;
    URL FromLocalBase(const URL& url) const;

    Site& m_site;
    FileLocation m_storedList;
    FileLocation m_newList;
    FileLocation m_staging;
    Stringy m_localBase;
    InspectorContext* m_context;
    // The flushes of the files a full archive staged, from its unpacking to
    // the end of FetchAndMerge; null before, after, or without a thread.
    std::unique_ptr<FileFlushQueue> m_flushes;
};

// The file exists, its length is the item's size, the item has a SHA-1 and
// the file's SHA-1 equals it. Never throws: a file that cannot be read does
// not match.
bool FileMatchesSTDFileItem(const STDFileItem& item, const FileLocation& file);
