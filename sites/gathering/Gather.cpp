#include "sites/gathering/Gather.h"

#include <memory>
#include <string>

#include "crypto/trust/CustomSiteSignaturePolicy.h"
#include "crypto/trust/SignatureSet.h"
#include "crypto/trust/X509RevocationStore.h"
#include "formats/mime/GuardReceiverBase.h"
#include "evaluation/RawInspectorEvaluator.h"
#include "evaluation/context/TavrelContext.h"
#include "runtime/control/DeferredAction.h"
#include "formats/mime/MessageReceiver.h"
#include "foundation/languages/TextToTime.h"
#include "runtime/files/FileErrors.h"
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
#include "crypto/masthead/MastheadHeaderSet.h"
#include "crypto/masthead/MastheadHeaderSetMaker.h"
#include "crypto/masthead/MastheadSignaturePolicy.h"
#include "crypto/masthead/MastheadTypeSet.h"
#include "sites/filelists/ReadFileList.h"
#include "crypto/masthead/ReadMasthead.h"
#include "sites/gathering/ResolveReplyURL.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/gathering/SiteArchiveUnpacker.h"
#include "sites/gathering/URLFileName.h"
#include "sites/gathering/CheckSiteLevelRelevance.h"
#include "sites/gathering/DispatchErrors.h"
#include "sites/gathering/GetRandomQuery.h"
#include "sites/gathering/ListedEntryCheck.h"
#include "sites/gathering/SiteMerge.h"
#include "sites/gathering/UpdateRevocationStore.h"
#include "transport/http/AuthenticationHandler.h"
#include "transport/http/Transport.h"
#include "uilink/UIConnect.h"

namespace {

constexpr const char cTemporaryArchive[] = "__TempUpdateFilename";
constexpr const char cBadServerDate[] = "Missing or incorrectly formatted server date.";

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

void ReadMastheadKeys(const FileLocation& masthead, SignatureSet& keys) {
    MastheadHeaderSet headers;
    GuardReceiverBase guard;
    MastheadHeaderSetMaker maker(guard);
    MastheadSignaturePolicy policy;
    ReadMasthead(masthead, maker(headers, 2), MessageReceiver::ignore, keys,
                 policy(headers, cProductFamilySite | cActionSite));
}

// The handler of a file or archive fetch: the agent's name and the
// download throttle the options ask for.
HeaderHandler FetchHeaders(const char* agent) {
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

// The signature set reports a revoked signer as the cause of its refusal.
bool RefusedForRevocation(const NoAuthorizedSignature& refusal) {
    const CaughtException* cause = refusal.Cause();
    if (!cause) return false;
    try {
        cause->Throw();
    } catch (const CertificateRevoked&) {
        return true;
    } catch (...) {
        // Copied as a base class: judged by the original's name below.
    }
    return std::string(cause->what()).rfind("CertificateRevoked", 0) == 0;
}

}  // namespace

Gather::Gather(AdviceList& list, Site& site)
    : m_site(site),
      m_list(list),
      m_storedList(StoragePath::SiteFileList(site.LocalDirectory())),
      m_newList(StoragePath::SiteFileListNew(site.LocalDirectory())),
      m_staging(site.GatherDirectory()),
      m_context(RawInspectorEvaluator::IsBound() ? &TavrelContext::The() : nullptr) {}

Gather::~Gather() = default;

TransportStatus Gather::GetSiteDirectory(const URL& request, const FileLocation& target,
                                         DirectoryHeaderHandler& headers, AuthenticationHandler& credentials) {
    FileUtilities::ForceNonexistence(target);
    return Transport::GetURLDirectory(request, target, headers, UIConnect::ProgressGetStopped, credentials);
}

URL Gather::FromLocalBase(const URL& url) const {
    if (m_localBase.IsEmpty() || url.IsEmpty()) return url;
    Stringy text(m_localBase);
    text += URLFileName(url);
    return URL(text.AsConstData());
}

TransportStatus Gather::GetSiteFile(const STDFileItem& item, const FileLocation& target, const char* agent,
                                    AuthenticationHandler& credentials, bool useHAName, Stringy& usedURL) {
    FileUtilities::ForceNonexistence(target);
    HeaderHandler headers = FetchHeaders(agent);
    URL url = item.PreHAURL();
    if (!m_localBase.IsEmpty()) {
        Stringy text(m_localBase);
        if (useHAName && !item.HAURLName().IsEmpty()) {
            text += item.HAURLName();
        } else {
            text += URLFileName(item.PreHAURL());
        }
        url = URL(text.AsConstData());
    }
    usedURL = Stringy(url.TextWithFragment());
    int reserved = 0;
    TransportStatus status =
        Transport::GetURL(url, target, reserved, headers, credentials, &UIConnect::ProgressSetRangeOnce, nullptr,
                          UIConnect::ProgressGetStopped);
    if (!status.GetSuccess()) return status;
    if (FileMatchesSTDFileItem(item, target)) return status;
    return TransportStatus(cTransportChecksumError, target);
}

// Downloads an archive into the stage's temporary archive file and logs
// the download's outcome (a cancelled one is not logged).
TransportStatus Gather::FetchArchive(const char* agent, const URL& archive, const FileLocation& temporary,
                                     AuthenticationHandler& credentials) {
    HeaderHandler headers = FetchHeaders(agent);
    int reserved = 0;
    const Stringy urlText(archive.TextWithFragment());
    TransportStatus status =
        Transport::GetURL(archive, temporary, reserved, headers, credentials, &UIConnect::ProgressSetRangeOnce,
                          nullptr, UIConnect::ProgressGetStopped);
    if (!status.GetSuccess()) {
        if (!status.GetUserCanceled()) LogMessage::UnsuccessfullDownload(m_site, urlText, temporary);
        return status;
    }
    LogMessage::SuccessfullDownload(m_site, urlText, temporary);
    return status;
}

TransportStatus Gather::SyncSiteFull(const STDFileList& working, const char* agent, const URL& archive,
                                     uint32_t /*archiveSize*/, AuthenticationHandler& credentials) {
    const FileLocation temporary = StoragePath::StageLocation(m_staging, cTemporaryArchive);
    TransportStatus status = FetchArchive(agent, archive, temporary, credentials);
    if (!status.GetSuccess()) return status;
    try {
        ListedEntryCheck check(m_site, working, "ExtractFiles");
        SiteArchiveUnpacker(m_staging, ListedEntryCheck::ArchiveByteLimit(working, false))
            .ExtractFiles(temporary, check);
        FileUtilities::ForceNonexistence(temporary);
    } catch (const DebuggableException&) {
        // Whatever the archive did not supply is fetched file by file; the
        // archive left behind goes with the next clean-up.
    }
    return status;
}

TransportStatus Gather::SyncSiteDiff(const STDFileList& working, const char* agent, const URL& archive,
                                     AuthenticationHandler& credentials) {
    const FileLocation temporary = StoragePath::StageLocation(m_staging, cTemporaryArchive);
    TransportStatus status = FetchArchive(agent, archive, temporary, credentials);
    if (!status.GetSuccess()) return status;
    try {
        ListedEntryCheck check(m_site, working, "ApplyDiffFile");
        SiteArchiveUnpacker(m_staging, ListedEntryCheck::ArchiveByteLimit(working, true))
            .ApplyDiffFile(temporary, m_site.SiteDirectory(), check);
    } catch (const DebuggableException&) {
        EMsg::DebugMessage("Error extracting files from diff.");
    }
    try {
        FileUtilities::ForceNonexistence(temporary);
    } catch (const FileIOError&) {
        // The next clean-up removes it.
    }
    return status;
}

TransportStatus Gather::SyncSiteByFile(const STDFileList& working, const STDFileList& stored, bool storedRead,
                                       bool& siteChanged, CheckFunction check, const char* agent,
                                       RemovalCallback removed, AuthenticationHandler& credentials,
                                       bool useHANames) {
    for (STDFileLoop loop(working); loop.Unfinished(); ++loop) {
        const STDFileItem* previous = nullptr;
        const FileLocation local = StoragePath::LocalSiteFile(m_site.SiteDirectory(), loop->Name());
        if (UpToDate(*loop, working, stored, storedRead, &previous)) {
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
        if (staged.TryToGet(stage) || StoragePath::IsReservedFileLocation(local)) continue;
        Stringy used;
        TransportStatus status = GetSiteFile(*loop, stage, agent, credentials, useHANames, used);
        if (!status.GetSuccess()) {
            FileUtilities::ForceNonexistence(stage);
            if (!status.GetUserCanceled()) LogMessage::UnsuccessfullDownload(m_site, used, stage);
            return status;
        }
        FileItem fetched(stage);
        fetched.SetModificationTime(loop->RoundedModificationTime());
        fetched.Set();
        LogMessage::SuccessfullDownload(m_site, used, stage);
    }
    if (check) {
        TransportStatus status = check(working, m_site);
        if (!status.GetSuccess()) return status;
    }
    return SiteMerge(m_list, m_site, working).Run(siteChanged, removed);
}

TransportStatus Gather::SyncSite(CheckFunction check, const char* agent, RemovalCallback removed,
                                 const FileLocation& masthead, const char* gatherURL, bool brokenUrls,
                                 AuthenticationHandler& credentials) {
    try {
        // Step 2: the masthead's signers are the keys of this synchronisation.
        SignatureSet keys;
        ReadMastheadKeys(masthead, keys);
        std::unique_ptr<PKCS7SignaturePolicy> policy = FileListPolicy(m_site, keys);

        // Step 3: the stored list; any failure only marks it unread.
        STDFileList stored(STDFileListMode::ClientFilesOnly);
        bool storedRead = false;
        try {
            ReadSTDFileList(m_storedList, m_site.GetVersion(), stored, *policy);
            CheckSiteLevelRelevance(m_site, stored, m_context);
            storedRead = true;
        } catch (const DeferredAction&) {
            throw;
        } catch (...) {
            stored.Reset();
        }
        bool clientValid = storedRead && SameVersions(stored.Version(), WithoutTrailingZeroes(stored.SourceVersions()),
                                                      m_site.GetVersion(), WithoutTrailingZeroes(m_site.GetManyVersion()));

        // Step 5: the directory request.
        const char* query = GetRandomQuery(m_site, brokenUrls);
        RequiredVersionChoice required{m_site.GetRequiredVersion(), m_site.HasRequiredVersion()};
        const Stringy requestText =
            BuildDirectoryRequestURL(ConstData(gatherURL), brokenUrls, ConstData(query), stored.SourceVersions(), required);
        const URL request(requestText.AsConstData());
        DirectoryHeaderHandler headers(agent, nullptr, m_site.GetVersion(), clientValid);
        TransportStatus status = GetSiteDirectory(request, m_newList, headers, credentials);
        if (!status.GetSuccess()) {
            m_site.FinishedSync(false);
            return status;
        }

        // Steps 6 to 8: archive headers, the server date, the local base.
        const URL fullFromReply = ResolveReplyURL(request, headers.m_fullSiteURL.AsConstData());
        const bool archiveHeaders = !fullFromReply.IsEmpty();
        Instant serverDate;
        if (!headers.m_serverDate.IsEmpty()) {
            try {
                serverDate = Instant(TextToTime(headers.m_serverDate.AsConstData()));
            } catch (const DebuggableException&) {
                m_site.FinishedSync(false);
                return TransportStatus::ObjectNotFound(cBadServerDate);
            }
        }
        m_localBase = Stringy(ResolveReplyURL(request, headers.m_httpLocalAddress.AsConstData()).TextWithFragment());
        m_site.SetLastCounted(serverDate);
        m_site.SetChanged();

        // Step 9: the working list.
        STDFileList fresh(STDFileListMode::ClientFilesOnly);
        const STDFileList* working = &stored;
        const bool listIsCurrent = clientValid && headers.m_zeroLength;
        if (listIsCurrent) {
            try {
                FileUtilities::ForceNonexistence(m_newList);
            } catch (const FileIOError&) {
                // A stale "FileLNew" is replaced by the next directory reply.
            }
        } else {
            try {
                ReadSTDFileList(m_newList, m_site.GetVersion(), fresh, *policy);
                CheckSiteLevelRelevance(m_site, fresh, m_context);
            } catch (const DeferredAction&) {
                throw;
            } catch (const CertificateRevoked& e) {
                m_site.FinishedSync(false);
                return TransportStatus(cTransportRevoked, Stringy(e.what()));
            } catch (const NoAuthorizedSignature& e) {
                m_site.FinishedSync(false);
                const TransportStatusCode code = RefusedForRevocation(e) ? cTransportRevoked : cTransportNotAuthentic;
                return TransportStatus(code, Stringy(e.what()));
            } catch (...) {
                m_site.FinishedSync(false);
                return TransportStatus::ObjectNotComplete(gatherURL);
            }
            working = &fresh;
        }

        // Step 10.
        CleanupSite(*working);
        uint32_t byFileCost = SyncSiteByFileCost(*working, stored, storedRead);

        // Step 11: where the archives lie.
        URL diffURL;
        URL fullURL;
        uint32_t fullSize = 0;
        if (archiveHeaders) {
            if (!headers.m_diffSiteURL.IsEmpty()) diffURL = ResolveReplyURL(request, headers.m_diffSiteURL.AsConstData());
            fullURL = fullFromReply;
            fullSize = headers.m_fullSiteSize;
        } else {
            if (working->Count() > 0) diffURL = FromLocalBase(working->DiffURL());
            fullURL = FromLocalBase(working->FullSiteURL());
            fullSize = working->FullSiteSize();
        }

        // Step 12: fetch and merge.
        status = TransportStatus::Success();
        if (!diffURL.IsEmpty()) {
            status = SyncSiteDiff(*working, agent, diffURL, credentials);
            byFileCost = SyncSiteByFileCost(*working, stored, storedRead);
        }
        if (!fullURL.IsEmpty() && GatherCost::FullArchiveIsCheaper(fullSize, byFileCost)) {
            status = SyncSiteFull(*working, agent, fullURL, fullSize, credentials);
        }
        if (status.Recoverable()) {
            bool siteChanged = false;
            status = SyncSiteByFile(*working, stored, storedRead, siteChanged, check, agent, removed, credentials,
                                    archiveHeaders);
            if (siteChanged) m_site.SetChanged();
        }
        if (status.GetSuccess()) {
            if (m_site.IsCustomSite() || m_site.IsAnyActionSite()) UpdateRevocationStore(m_site, *policy);
            try {
                if (!listIsCurrent) FileUtilities::ForceMoveFile(m_newList, m_storedList);
                m_site.SetVersionInfo(working->Version(), working->SourceVersions());
            } catch (const DebuggableException&) {
                // The next synchronisation reads the list again.
            }
        }
        m_site.FinishedSync(status.GetSuccess());
        return status;
    } catch (...) {
        m_site.FinishedSync(false);
        return DispatchErrors::Gather();
    }
}
