/*
 * Brings one site up to date with its gather server. SyncSite wraps Synchronize, which reads the
 * stored file list, requests the directory, reads the new list under the masthead's keys, and then
 * has FetchAndMerge fill the stage and merge it into the site directory. Archives come first, and
 * SyncSiteByFile fetches whatever they did not supply, so a failed archive need not end the pass.
 * The steps share the stage, the reply's base URL (m_localBase) and the flush queue (m_flushes).
 * The new list replaces the stored one only after the merge has succeeded.
 */
#include "sites/gathering/Gather.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "crypto/trust/signatures/CustomSiteSignaturePolicy.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "crypto/trust/signatures/X509RevocationStore.h"
#include "runtime/control/DeferredAction.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/control/DeferredAction.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileFlushQueue.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/StoragePath.h"
#include "sites/gathering/DirectoryHeaderHandler.h"
#include "sites/gathering/DirectoryRequestURL.h"
#include "sites/filelists/FileListSignaturePolicy.h"
#include "sites/gathering/GatherCost.h"
#include "sites/filelists/ReadFileList.h"
#include "crypto/masthead/ReadMastheadKeys.h"
#include "sites/gathering/ResolveReplyURL.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"
#include "sites/gathering/ArrivingArchiveUnpacker.h"
#include "sites/gathering/SiteArchiveUnpacker.h"
#include "sites/gathering/URLFileName.h"
#include "sites/gathering/CheckSiteLevelRelevance.h"
#include "sites/gathering/DispatchErrors.h"
#include "sites/gathering/GetRandomQuery.h"
#include "sites/gathering/ListedEntryCheck.h"
#include "sites/gathering/SiteMerge.h"
#include "sites/gathering/UpdateRevocationStore.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/Transport.h"

namespace {

// The difference and the full archive use this one name in turn, so each step removes the file
// before it returns.
constexpr const char cTemporaryArchive[] = "__TempUpdateFilename";
constexpr const char cBadServerDate[] = "Missing or incorrectly formatted server date.";
// The most bytes a directory reply may take: a list of at most
// cMaxFileListBytes plain bytes, stored plain or in the compressed container
// (whose worst case adds far less than the extra mebibyte).
constexpr uint64_t cMaxDirectoryBytes = cMaxFileListBytes + (1u << 20);

// The policy under which the site's file lists must be signed.
std::unique_ptr<PKCS7SignaturePolicy> FileListPolicy(const Site& site, const SignatureSet& keys) {
    if (site.IsCustomSite()) {
        Stringy tag;
        try {
            tag = site.SiteTag();
        } catch (const BadSiteURL&) {
            // A custom site whose URL has no tag accepts only its owners' lists.
        }
        return std::make_unique<CustomSiteSignaturePolicy>(keys, tag.AsConstData(), cCustomSiteOwnersAndUsers);
    }
    auto policy = std::make_unique<FileListSignaturePolicy>(site.IsAnyActionSite(), site.GetOperatorSequenceNumber(),
                                                            site.IsOperatorSite(), false);
    policy->SetKeys(keys);
    policy->IgnoreTimeErrors();
    return policy;
}

// The handler of a file or archive fetch: the agent's name and the
// download throttle the options ask for.
HeaderHandler FetchHeaders(const char* agent) {
    // The options are read again for each fetch, so a changed throttle applies from the next file
    // on. The body limit is left to the callers, GetSiteFile and FetchArchive, which know what
    // they expect.
    HeaderHandler headers(agent);
    const OptionsManager& options = OptionsManager::The();
    headers.m_limitBytesPerSecond = options.GetDownloadLimitBytesPerSecond();
    headers.m_throttleGroup = options.GetThrottleGroup();
    headers.m_dynamicThrottle = options.GetDynamicThrottleEnabled();
    headers.m_dynamicMaxBytesPerSecond = options.GetDynamicThrottleMaxBytesPerSecond();
    headers.m_dynamicMinBytesPerSecond = options.GetDynamicThrottleMinBytesPerSecond();
    headers.m_dynamicPercentage = options.GetDynamicThrottlePercentage();
    return headers;
}

// Removes a temporary archive; one that cannot be removed goes with the
// next clean-up of the stage (CleanupSite deletes every unlisted file).
void DropTemporaryArchive(const FileLocation& temporary) {
    // The failure is swallowed because the archive has served its purpose by now; a leftover must
    // not turn a finished download into an error.
    try {
        FileUtilities::ForceNonexistence(temporary);
    } catch (const FileIOError&) {
        EMsg::DebugMessage("Temporary archive not deleted.", temporary);
    }
}

// The signature set reports a revoked signer as the cause of its refusal.
bool RefusedForRevocation(const NoAuthorizedSignature& refusal) {
    const CaughtException* cause = refusal.Cause();
    if (!cause) return false;
    try {
        // Rethrowing is the way to learn the type of the stored cause. A refusal without a cause
        // was answered with false above.
        cause->Throw();
    } catch (const CertificateRevoked&) {
        return true;
    } catch (const DebuggableException&) {
        // Copied as a base class: judged by the original's name below.
    }
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "CertificateRevoked: x" passes, "no CertificateRevoked" does not.
    return std::string(cause->what()).rfind("CertificateRevoked", 0) == 0;
}

}  // namespace

// Both list paths and the stage are fixed here from the site's directories. The evaluation context
// is fetched once too, so the stored and the new list are judged with the same one.
Gather::Gather(Site& site)
    : m_site(site),
      m_storedList(StoragePath::SiteFileList(site.LocalDirectory())),
      m_newList(StoragePath::SiteFileListNew(site.LocalDirectory())),
      m_staging(site.GatherDirectory()),
      m_context(SiteContentHooks::The().EvaluationContext()) {}

Gather::~Gather() = default;

TransportStatus Gather::GetSiteDirectory(const URL& request, const FileLocation& target,
                                         DirectoryHeaderHandler& headers, AuthenticationHandler& credentials) {
    // Without this, a list left from an earlier pass could be read as the reply to this request.
    FileUtilities::ForceNonexistence(target);
    // No size of the list is known before it arrives; no list the reader
    // takes is longer than this.
    headers.m_bodyByteLimit = cMaxDirectoryBytes;
    return Transport::GetURLDirectory(request, target, headers, SiteServiceHooks::The().ProgressStopped, credentials);
}

// Replaces everything before the file name by the base taken from the reply: with the base
// "host/dir/", a URL ending in "/site.zip" becomes "host/dir/site.zip". The two are joined as they
// are, with no slash added. An empty base or an empty URL gives the URL back unchanged, so an
// empty archive URL still means no archive.
URL Gather::FromLocalBase(const URL& url) const {
    if (m_localBase.IsEmpty() || url.IsEmpty()) return url;
    Stringy text(m_localBase);
    text += URLFileName(url);
    return URL(text.AsConstData());
}

// Fetches one listed file to the target and accepts it only if it matches its list entry. On
// failure a partial or wrong file may remain at the target, and the caller removes it.
TransportStatus Gather::GetSiteFile(const STDFileItem& item, const FileLocation& target, const char* agent,
                                    AuthenticationHandler& credentials, bool useHAName, Stringy& usedURL) {
    FileUtilities::ForceNonexistence(target);
    HeaderHandler headers = FetchHeaders(agent);
    // The signed list gives the file's size: a longer body is not the file.
    headers.m_bodyByteLimit = item.Size();
    URL url = item.PreHAURL();
    if (!m_localBase.IsEmpty()) {
        Stringy text(m_localBase);
        // The HA name is used only together with a base from the reply. Callers ask for it when
        // the reply itself named the full archive; an entry without such a name falls back to its
        // URL's file name.
        if (useHAName && !item.HAURLName().IsEmpty()) {
            text += item.HAURLName();
        } else {
            text += URLFileName(item.PreHAURL());
        }
        url = URL(text.AsConstData());
    }
    // Set before the transfer, so that the caller can log the URL of a failed download too.
    usedURL = Stringy(url.TextWithFragment());
    int reserved = 0;
    TransportStatus status =
        Transport::GetURL(url, target, reserved, headers, credentials, SiteServiceHooks::The().ProgressSetRangeOnce, nullptr,
                          SiteServiceHooks::The().ProgressStopped);
    if (!status.GetSuccess()) return status;
    // A transfer that succeeded is not enough: a file that differs from its signed entry is
    // reported as a checksum error.
    if (FileMatchesSTDFileItem(item, target)) return status;
    return TransportStatus(cTransportChecksumError, target);
}

// Downloads an archive into the stage's temporary archive file and logs
// the download's outcome (a cancelled one is not logged).
TransportStatus Gather::FetchArchive(const char* agent, const URL& archive, const FileLocation& temporary,
                                     uint64_t byteLimit, AuthenticationHandler& credentials) {
    HeaderHandler headers = FetchHeaders(agent);
    headers.m_bodyByteLimit = byteLimit;
    int reserved = 0;
    const Stringy urlText(archive.TextWithFragment());
    TransportStatus status =
        Transport::GetURL(archive, temporary, reserved, headers, credentials, SiteServiceHooks::The().ProgressSetRangeOnce,
                          nullptr, SiteServiceHooks::The().ProgressStopped);
    if (!status.GetSuccess()) {
        if (!status.GetUserCanceled()) LogMessage::UnsuccessfullDownload(m_site, urlText, temporary);
        // Nothing is left for the callers to remove when the download fails, so they return the
        // status at once.
        DropTemporaryArchive(temporary);
        return status;
    }
    LogMessage::SuccessfullDownload(m_site, urlText, temporary);
    return status;
}

// Downloads the full archive and unpacks it to the stage, while it arrives if possible, otherwise
// afterwards. The result is the download's status alone: an archive that arrived but could not be
// unpacked still counts as success, and SyncSiteByFile fetches the missing files.
TransportStatus Gather::SyncSiteFull(const STDFileList& working, const char* agent, const URL& archive,
                                     uint32_t archiveSize, AuthenticationHandler& credentials) {
    const FileLocation temporary = StoragePath::StageLocation(m_staging, cTemporaryArchive);
    // Two different bounds: this one goes to the unpackers, while fileLimit below caps the body of
    // the download.
    const uint64_t byteLimit = ListedEntryCheck::ArchiveByteLimit(working, false);
    // The announced size may come from the reply rather than the signed
    // list, so it only ever narrows the list's own bound.
    uint64_t fileLimit = ListedEntryCheck::ArchiveFileByteLimit(working, false);
    // With a list bound of 2000, an announced size of 500 gives 500, 5000 leaves 2000, and 0 means
    // no size was announced and also leaves 2000.
    if (archiveSize != 0 && archiveSize < fileLimit) fileLimit = archiveSize;
    // Declared before the unpacker, which is handed a reference to it: destruction runs in reverse
    // order, so the check outlives its user.
    std::optional<ListedEntryCheck> check;
    std::optional<ArrivingArchiveUnpacker> arriving;
    // Without a thread to spare the merge flushes each staged file itself.
    if (!m_flushes) m_flushes = FileFlushQueue::StartIfThreadAvailable();
    try {
        check.emplace(m_site, working, "ExtractFiles");
        // The entries are unpacked while the archive arrives; the plain
        // unpacking of the finished file below is the fallback.
        FileUtilities::ForceNonexistence(temporary);
        arriving.emplace(m_staging, byteLimit, temporary, *check, m_flushes.get());
    } catch (const DebuggableException&) {
        // Unpacked after the download, the plain way.
    } catch (const std::system_error&) {
        // No thread to spare: the same.
    }
    TransportStatus status = FetchArchive(agent, archive, temporary, fileLimit, credentials);
    // Called before the status is tested, so that the unpacker is told of a failed download as
    // well. False, or no unpacker at all, leads to the plain unpacking.
    const bool unpacked = arriving && arriving->End(status.GetSuccess());
    if (!status.GetSuccess()) return status;
    try {
        if (!unpacked) {
            // The check is missing only when creating it failed above. It is tried again inside
            // this block, so a second failure merely leaves the work to the file by file fetch.
            if (!check) check.emplace(m_site, working, "ExtractFiles");
            SiteArchiveUnpacker(m_staging, byteLimit, m_flushes.get()).ExtractFiles(temporary, *check);
        }
    } catch (const DebuggableException&) {
        // Whatever the archive did not supply is fetched file by file.
    }
    DropTemporaryArchive(temporary);
    return status;
}

// Downloads the difference archive and applies it with the site directory's files, putting the
// results on the stage. As with the full archive, only the download decides the status; a failure
// to apply is logged and made good later.
TransportStatus Gather::SyncSiteDiff(const STDFileList& working, const char* agent, const URL& archive,
                                     AuthenticationHandler& credentials) {
    const FileLocation temporary = StoragePath::StageLocation(m_staging, cTemporaryArchive);
    // No size of the difference archive is signed: the list's bound alone.
    TransportStatus status = FetchArchive(agent, archive, temporary,
                                          ListedEntryCheck::ArchiveFileByteLimit(working, true), credentials);
    if (!status.GetSuccess()) return status;
    try {
        ListedEntryCheck check(m_site, working, "ApplyDiffFile");
        // No flush queue is passed here, because SyncSiteFull is what starts it and that runs
        // later in the pass.
        SiteArchiveUnpacker(m_staging, ListedEntryCheck::ArchiveByteLimit(working, true))
            .ApplyDiffFile(temporary, m_site.SiteDirectory(), check);
    } catch (const DebuggableException&) {
        EMsg::DebugMessage("Error extracting files from diff.");
    }
    DropTemporaryArchive(temporary);
    return status;
}

// Completes the stage file by file, lets the caller's check judge it and then merges. The first
// failed download ends the loop before the merge, so the site directory keeps its files; those
// already staged stay there for a later pass.
TransportStatus Gather::SyncSiteByFile(const STDFileList& working, const STDFileList& stored, bool storedRead,
                                       bool& siteChanged, CheckFunction check, const char* agent,
                                       RemovalCallback removed, AuthenticationHandler& credentials,
                                       bool useHANames) {
    for (STDFileLoop loop(working); loop.Unfinished(); ++loop) {
        const STDFileItem* previous = nullptr;
        const FileLocation local = StoragePath::LocalSiteFile(m_site.SiteDirectory(), loop->Name());
        if (UpToDate(*loop, working, stored, storedRead, &previous)) {
            // Corrects the time of an unchanged file, and only when the stored list has an entry
            // for it whose time differs from the new one.
            if (previous && previous->RoundedModificationTime() != loop->RoundedModificationTime()) {
                try {
                    FileItem file(local);
                    file.SetModificationTime(loop->RoundedModificationTime());
                    file.Set();
                } catch (const FileIOError&) {
                    // Only the time is off; the content is the listed one.
                }
            }
            continue;
        }
        const FileLocation stage = StoragePath::StageLocation(m_staging, loop->Name());
        FileItem staged;
        // A file that an archive has already put on the stage is not fetched again, and an entry
        // that would land on a reserved location is passed over.
        if (staged.TryToGet(stage) || StoragePath::IsReservedFileLocation(local)) continue;
        Stringy used;
        TransportStatus status = GetSiteFile(*loop, stage, agent, credentials, useHANames, used);
        if (!status.GetSuccess()) {
            // A partial file must go: the test for staged files above could take it for a finished
            // one in a later pass.
            FileUtilities::ForceNonexistence(stage);
            if (!status.GetUserCanceled()) LogMessage::UnsuccessfullDownload(m_site, used, stage);
            return status;
        }
        FileItem fetched(stage);
        // The staged file gets the listed time before the merge, in place of the time of its
        // download.
        fetched.SetModificationTime(loop->RoundedModificationTime());
        fetched.Set();
        LogMessage::SuccessfullDownload(m_site, used, stage);
    }
    // Runs when the stage is complete but before anything is merged, so a refusal leaves the site
    // directory as it was.
    if (check) {
        TransportStatus status = check(working, m_site);
        if (!status.GetSuccess()) return status;
    }
    return SiteMerge(m_site, working, m_flushes.get()).Run(siteChanged, removed);
}

bool Gather::ReadStoredList(STDFileList& stored, const PKCS7SignaturePolicy& policy) {
    try {
        ReadSTDFileList(m_storedList, m_site.GetVersion(), stored, policy);
        // A list emptied for its relevance still counts as read, so true does not mean that the
        // list has entries.
        CheckSiteLevelRelevance(m_site, stored, m_context);
        return true;
    } catch (const DeferredAction&) {
        // Caught ahead of the general handler, which would otherwise swallow it and go on as if
        // the list were merely unreadable.
        throw;
    } catch (const DebuggableException&) {
        // Any failure only marks the stored list unread: everything is
        // fetched as for a new site.
        stored.Reset();
        return false;
    }
}

// Compares the version number and the many-part versions. Trailing zeroes are dropped on both
// sides, so 5,0,0 and 5 count as the same. A list that was not read never matches.
bool Gather::ClientHoldsSiteVersion(const STDFileList& stored, bool storedRead) const {
    return storedRead && SameVersions(stored.Version(), WithoutTrailingZeroes(stored.SourceVersions()),
                                      m_site.GetVersion(), WithoutTrailingZeroes(m_site.GetManyVersion()));
}

// The digest comes from the stored list, so ReadStoredList must have run. After a failed read that
// list has been reset, and the request carries the digest of an empty one.
URL Gather::DirectoryRequest(const char* gatherURL, bool brokenUrls, const STDFileList& stored) const {
    const char* query = GetRandomQuery(m_site, brokenUrls);
    RequiredVersionChoice required{m_site.GetRequiredVersion(), m_site.HasRequiredVersion()};
    const Stringy requestText =
        BuildDirectoryRequestURL(ConstData(gatherURL), brokenUrls, ConstData(query), stored.SourceVersions(), required);
    return URL(requestText.AsConstData());
}

// The date is parsed before anything is changed, so an unreadable one ends the pass with
// m_localBase and the site untouched. An absent date header does not end the pass.
TransportStatus Gather::TakeReplyDateAndBase(const URL& request, const DirectoryHeaderHandler& headers) {
    Instant serverDate;
    if (!headers.m_serverDate.IsEmpty()) {
        try {
            serverDate = Instant(TextToTime(headers.m_serverDate.AsConstData()));
        } catch (const DebuggableException&) {
            return TransportStatus::ObjectNotFound(cBadServerDate);
        }
    }
    // From here on FromLocalBase and GetSiteFile build their URLs on this base, so this step must
    // come before the archives are chosen.
    m_localBase = Stringy(ResolveReplyURL(request, headers.m_httpLocalAddress.AsConstData()).TextWithFragment());
    m_site.SetLastCounted(serverDate);
    m_site.SetChanged();
    return TransportStatus::Success();
}

// Sorts the failures by what the caller must tell apart: a revoked signer, a list without an
// authorized signature, and anything else, which is reported as an incomplete object. The specific
// handlers must stand before the general one.
TransportStatus Gather::ReadNewList(STDFileList& fresh, const PKCS7SignaturePolicy& policy, const char* gatherURL) {
    try {
        ReadSTDFileList(m_newList, m_site.GetVersion(), fresh, policy);
        CheckSiteLevelRelevance(m_site, fresh, m_context);
        return TransportStatus::Success();
    } catch (const DeferredAction&) {
        throw;
    } catch (const CertificateRevoked& e) {
        return TransportStatus(cTransportRevoked, Stringy(e.what()));
    } catch (const NoAuthorizedSignature& e) {
        const TransportStatusCode code = RefusedForRevocation(e) ? cTransportRevoked : cTransportNotAuthentic;
        return TransportStatus(code, Stringy(e.what()));
    } catch (const DebuggableException&) {
        return TransportStatus::ObjectNotComplete(gatherURL);
    }
}

void Gather::DropCurrentNewList() {
    try {
        FileUtilities::ForceNonexistence(m_newList);
    } catch (const FileIOError&) {
        // A stale "FileLNew" is replaced by the next directory reply.
    }
}

// The full archive's URL in the reply decides for both archives. With it, the reply's URLs and
// size are used; without it, a difference URL in the reply is ignored and the list's own URLs are
// taken, moved to the local base.
Gather::ArchiveChoice Gather::ArchivesOf(const URL& request, const DirectoryHeaderHandler& headers,
                                         const STDFileList& working) const {
    ArchiveChoice archives;
    const URL fullFromReply = ResolveReplyURL(request, headers.m_fullSiteURL.AsConstData());
    archives.fromReply = !fullFromReply.IsEmpty();
    if (archives.fromReply) {
        if (!headers.m_diffSiteURL.IsEmpty()) archives.diff = ResolveReplyURL(request, headers.m_diffSiteURL.AsConstData());
        archives.full = fullFromReply;
        archives.fullSize = headers.m_fullSiteSize;
        return archives;
    }
    // A list without entries, such as one emptied for its relevance, needs no difference archive.
    if (working.Count() > 0) archives.diff = FromLocalBase(working.DiffURL());
    archives.full = FromLocalBase(working.FullSiteURL());
    archives.fullSize = working.FullSiteSize();
    return archives;
}

TransportStatus Gather::FetchAndMerge(const STDFileList& working, const STDFileList& stored, bool storedRead,
                                      const ArchiveChoice& archives, CheckFunction check, const char* agent,
                                      RemovalCallback removed, AuthenticationHandler& credentials) {
    // The flushing thread ends with the merge, or with whatever ends the
    // pass before it.
    ScopeExit endFlushes([this] { m_flushes.reset(); });
    // Must come before any fetch: SyncSiteByFile accepts what lies on the stage, so files the
    // working list does not name are cleared first.
    CleanupSite(working);
    uint32_t byFileCost = SyncSiteByFileCost(working, stored, storedRead);
    TransportStatus status = TransportStatus::Success();
    if (!archives.diff.IsEmpty()) {
        status = SyncSiteDiff(working, agent, archives.diff, credentials);
        // Counted again after the difference archive, so that the full archive is weighed against
        // the cost as it stands now.
        byFileCost = SyncSiteByFileCost(working, stored, storedRead);
    }
    if (!archives.full.IsEmpty() && GatherCost::FullArchiveIsCheaper(archives.fullSize, byFileCost)) {
        // Replaces the status of the difference archive, whose failure no longer matters once the
        // full archive has been tried.
        status = SyncSiteFull(working, agent, archives.full, archives.fullSize, credentials);
    }
    // A recoverable archive failure goes on to the file by file fetch, whose status then becomes
    // the result.
    if (!status.Recoverable()) return status;
    bool siteChanged = false;
    status = SyncSiteByFile(working, stored, storedRead, siteChanged, check, agent, removed, credentials,
                            archives.fromReply);
    // Noted even when the status is a failure, since the merge may have changed files before it
    // stopped.
    if (siteChanged) m_site.SetChanged();
    return status;
}

// Called only after a successful merge. The stored list therefore describes files that are in
// place; after a pass that ended earlier, the old list remains and the next pass compares against
// it.
void Gather::KeepSyncedList(const STDFileList& working, bool listIsCurrent, const PKCS7SignaturePolicy& policy) {
    if (m_site.IsCustomSite() || m_site.IsAnyActionSite()) UpdateRevocationStore(m_site, policy);
    try {
        if (!listIsCurrent) FileUtilities::ForceMoveFile(m_newList, m_storedList);
        // Follows the move on purpose: if the move throws, the site does not take on the version
        // of a list that was not stored.
        m_site.SetVersionInfo(working.Version(), working.SourceVersions());
    } catch (const DebuggableException&) {
        // The next synchronisation reads the list again.
    }
}

// Runs the steps in their required order and returns at the first failed status. Exceptions pass
// through to SyncSite.
TransportStatus Gather::Synchronize(CheckFunction check, const char* agent, RemovalCallback removed,
                                    const FileLocation& masthead, const char* gatherURL, bool brokenUrls,
                                    AuthenticationHandler& credentials) {
    // The masthead's signers are the keys of this synchronisation.
    SignatureSet keys;
    // The key set is declared before the policy built from it, so it also outlives the policy.
    ReadMastheadKeys(masthead, keys);
    const std::unique_ptr<PKCS7SignaturePolicy> policy = FileListPolicy(m_site, keys);

    STDFileList stored(STDFileListMode::ClientFilesOnly);
    const bool storedRead = ReadStoredList(stored, *policy);
    const bool clientValid = ClientHoldsSiteVersion(stored, storedRead);

    const URL request = DirectoryRequest(gatherURL, brokenUrls, stored);
    DirectoryHeaderHandler headers(agent, nullptr, m_site.GetVersion(), clientValid);
    TransportStatus status = GetSiteDirectory(request, m_newList, headers, credentials);
    if (!status.GetSuccess()) return status;
    status = TakeReplyDateAndBase(request, headers);
    if (!status.GetSuccess()) return status;

    // An empty reply to a client at the site's version: the stored list stands.
    STDFileList fresh(STDFileListMode::ClientFilesOnly);
    // Both conditions are needed: an empty reply to a client that does not hold the site's version
    // goes to ReadNewList like any other reply.
    const bool listIsCurrent = clientValid && headers.m_zeroLength;
    if (listIsCurrent) {
        DropCurrentNewList();
    } else {
        status = ReadNewList(fresh, *policy, gatherURL);
        if (!status.GetSuccess()) return status;
    }
    // Both lists live until the end of this method, so the reference stays valid whichever is
    // chosen.
    const STDFileList& working = listIsCurrent ? stored : fresh;

    status = FetchAndMerge(working, stored, storedRead, ArchivesOf(request, headers, working), check, agent, removed,
                           credentials);
    if (status.GetSuccess()) KeepSyncedList(working, listIsCurrent, *policy);
    return status;
}

// Outermost step: records the outcome with the site on every way out and turns the project's
// exceptions into a status.
TransportStatus Gather::SyncSite(CheckFunction check, const char* agent, RemovalCallback removed,
                                 const FileLocation& masthead, const char* gatherURL, bool brokenUrls,
                                 AuthenticationHandler& credentials) {
    // A synchronisation ended by an exception failed, whatever passes on.
    ScopeExit recordFailure([&] { m_site.FinishedSync(false); });
    try {
        const TransportStatus status =
            Synchronize(check, agent, removed, masthead, gatherURL, brokenUrls, credentials);
        // Recorded before the guard is released, so that an exception from this call still leaves
        // a failure on record.
        m_site.FinishedSync(status.GetSuccess());
        recordFailure.Release();
        return status;
    } catch (const DebuggableException&) {
        // A DeferredAction is rethrown from here and leaves SyncSite; the guard then records the
        // failure during unwinding, just as it does when a status is returned.
        return DispatchErrors::Gather();
    }
}
