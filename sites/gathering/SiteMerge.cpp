#include "sites/gathering/SiteMerge.h"

#include <cerrno>
#include <string>

#include "runtime/control/DeferredAction.h"
#include "evaluation/MessageFileError.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationHolder.h"
#include "evaluation/readers/MergeAdvisoryReceiver.h"
#include "evaluation/walk/AdvicePool.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "sites/filelists/STDFileList.h"
#include "sites/Site.h"
#include "sites/gathering/ListedNameIndex.h"

namespace {

void LogWithPath(const Site& site, const char* prefix, const FileLocation& location) {
    const std::string line = std::string(prefix) + location.FullPathName();
    Log::MakeEntry(site, line.c_str());
}

bool IsContentFile(const FileLocation& location) {
    FileItem item;
    return item.TryToGet(location) && item.IsFile() && item.Type() == AdviceFileTypes::Advice();
}

// A full or failing disk is no fault of the site's data.
bool IsStorageFailure(const FileIOError& e) {
    return e.ErrorNumber() == ENOSPC || e.ErrorNumber() == EIO || dynamic_cast<const FileDiskFullError*>(&e) ||
           dynamic_cast<const DiskFullError*>(&e);
}

// Background evaluation held still while a content file it may be reading
// is replaced or taken away; nothing to hold before the walk exists.
class PausedEvaluation {
public:
    PausedEvaluation() : m_pool(AdvicePool::Exists() ? &AdvicePool::TheAdvicePool() : nullptr) {
        if (m_pool) m_pool->StopIdle();
    }
    ~PausedEvaluation() {
        if (!m_pool) return;
        try {
            m_pool->StartIdle();
        } catch (const std::exception&) {
            // The walk starts again with the next pass of the service loop.
        }
    }
    PausedEvaluation(const PausedEvaluation&) = delete;
    PausedEvaluation& operator=(const PausedEvaluation&) = delete;

private:
    AdvicePool* m_pool;
};

}  // namespace

TransportStatus SiteMerge::Run(bool& siteChanged, Gather::RemovalCallback removed) {
    try {
        Merge(siteChanged, removed);
        return TransportStatus::Success();
    } catch (const DeferredAction&) {
        throw;
    } catch (const FileIOError& e) {
        const std::string line = "Gather::SyncSiteByFile caught FileIOError " + std::to_string(m_step) + " " + e.what();
        Log::MakeEntry(m_site, line.c_str());
        if (IsStorageFailure(e)) return TransportStatus(cTransportLocalFileError, Stringy(e.what()));
        return TransportStatus(cTransportSiteCorrupted);
    } catch (const MessageFileError& e) {
        // Notations that could not be written: a full or failing disk keeps
        // the site for the next pass like any other storage failure.
        const std::string line =
            "Gather::SyncSiteByFile caught DebuggableException " + std::to_string(m_step) + " " + e.what();
        Log::MakeEntry(m_site, line.c_str());
        if (e.ErrorNumber() == ENOSPC || e.ErrorNumber() == EIO)
            return TransportStatus(cTransportLocalFileError, Stringy(e.what()));
        return TransportStatus(cTransportSiteCorrupted);
    } catch (const DebuggableException& e) {
        const std::string line =
            "Gather::SyncSiteByFile caught DebuggableException " + std::to_string(m_step) + " " + e.what();
        Log::MakeEntry(m_site, line.c_str());
        return TransportStatus(cTransportSiteCorrupted);
    } catch (...) {
        const std::string line = "Unhandled exception during final phase of gathering " + std::to_string(m_step);
        Log::MakeEntry(m_site, line.c_str());
        return TransportStatus(cTransportSiteCorrupted);
    }
}

void SiteMerge::RemoveContentFile(MessageFile& file, const FileLocation& location) {
    LogWithPath(m_site, "Gather::SyncSiteByFile removing deleted file of ", location);
    {
        PausedEvaluation paused;
        m_list.Problematic(file, false);
        if (file.IsOpen()) file.RealClose();
    }
    FileUtilities::ForceNonexistence(location);
}

void SiteMerge::ReadIntoIndex(NotationHolder& holder, MessageFile& file, const char* failurePrefix) {
    try {
        MergeAdvisoryReceiver receiver(holder, m_list, file);
        m_list.ReadAdviceFile(receiver);
    } catch (const DeferredAction&) {
        throw;
    } catch (...) {
        LogWithPath(m_site, failurePrefix, file.Location());
        m_list.Problematic(file, false);
        throw;
    }
}

void SiteMerge::Merge(bool& siteChanged, Gather::RemovalCallback removed) {
    NotationHolder holder;
    const ListedNameIndex index(m_working);

    m_step = cListSite;
    for (FileLoop loop(m_site.SiteDirectory()); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile() || StoragePath::IsReservedFileLocation(loop.Current())) continue;
        SiteFile file{loop.Current(), m_site.FindMessageFile(loop.Current()),
                      index.FirstAt(m_site.SiteDirectory(), loop.Current()) != nullptr};
        if (file.content && !file.listed) holder.PrepareToDelete(*file.content);
        m_siteFiles.push_back(file);
    }

    m_step = cListStage;
    for (FileLoop loop(m_site.GatherDirectory()); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile()) continue;
        const STDFileItem* item = index.FirstAt(m_site.GatherDirectory(), loop.Current());
        if (!item) continue;
        StagedFile staged{loop.Current(), StoragePath::LocalSiteFile(m_site.SiteDirectory(), item->Name())};
        if (MessageFile* content = m_site.FindMessageFile(staged.local)) holder.Add(*content);
        m_stagedFiles.push_back(staged);
    }

    m_step = cCommitNotations;
    holder.Commit();

    m_step = cSiteFiles;
    for (const SiteFile& file : m_siteFiles) {
        if (file.content && file.listed) continue;
        if (file.content) {
            RemoveContentFile(*file.content, file.location);
            siteChanged = true;
            continue;
        }
        if (!file.listed) {
            FileUtilities::ForceNonexistence(file.location);
            siteChanged = true;
            continue;
        }
        if (!IsContentFile(file.location)) continue;
        MessageFile* content = m_site.AddMessageFile(file.location);
        if (!content) continue;
        LogWithPath(m_site, "Gather merging to new ", file.location);
        content->SetFileMissing(false);
        ReadIntoIndex(holder, *content, "Gather::SyncSiteByFile error merging data file problematic ");
        siteChanged = true;
    }

    m_step = cStagedFiles;
    bool iconArrived = false;
    for (const StagedFile& staged : m_stagedFiles) {
        siteChanged = true;
        if (MessageFile* content = m_site.FindMessageFile(staged.local)) {
            PausedEvaluation paused;
            if (content->IsOpen()) content->RealClose();
            FileUtilities::ForceMoveFile(staged.stage, staged.local);
            LogWithPath(m_site, "Gather::SyncSiteByFile merging changes from file ", staged.local);
            m_list.Problematic(*content, false);
            content->SetFileMissing(false);
            content->SetSideLined(false);
            LogWithPath(m_site, "Gather merging revision ", staged.local);
            ReadIntoIndex(holder, *content, "Gather::SyncSiteByFile error merging data problematic ");
            continue;
        }
        FileUtilities::ForceMoveFile(staged.stage, staged.local);
        if (StoragePath::IsSiteIconFile(staged.local)) iconArrived = true;
        if (!IsContentFile(staged.local)) continue;
        MessageFile* content = m_site.AddMessageFile(staged.local);
        if (!content) continue;
        LogWithPath(m_site, "Gather merging new file ", staged.local);
        content->SetFileMissing(false);
        ReadIntoIndex(holder, *content, "Gather::SyncSiteByFile error merging data2 problematic ");
    }

    m_step = cTransferNotations;
    holder.TransferRemaining(StoragePath::GetSiteDeletedStoreLocation(m_site.Name()), removed);

    m_step = cSiteIcon;
    // The site icon is shown by the user interface, which on this platform
    // reads it anew when it next draws the site; nothing to tell it.
    (void)iconArrived;
}
