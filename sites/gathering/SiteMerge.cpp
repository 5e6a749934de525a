#include "sites/gathering/SiteMerge.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "foundation/containers/ScopeExit.h"
#include "runtime/control/InspectorInterruption.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileType.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"
#include "sites/MessageFileError.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/filelists/STDFileList.h"
#include "sites/gathering/ListedNameIndex.h"
#include "sites/gathering/SiteMergeContent.h"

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
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A library's failure: the merge cannot be trusted either.
        const std::string line = "Unhandled exception during final phase of gathering " + std::to_string(m_step);
        Log::MakeEntry(m_site, line.c_str());
        return TransportStatus(cTransportSiteCorrupted);
    }
}

void SiteMerge::RemoveContentFile(SiteMergeContent& content, MessageFile& file, const FileLocation& location) {
    LogWithPath(m_site, "Gather::SyncSiteByFile removing deleted file of ", location);
    {
        HeldEvaluation held;
        content.TakeOutOfIndex(file);
        content.CloseFile(file);
    }
    FileUtilities::ForceNonexistence(location);
}

void SiteMerge::ReadIntoIndex(SiteMergeContent& content, MessageFile& file, const FileLocation& location,
                              const char* failurePrefix) {
    // A file that cannot be read into the index leaves it; an interruption
    // of the evaluation is no failure of the file.
    ScopeExit takeOut([&] {
        LogWithPath(m_site, failurePrefix, location);
        try {
            content.TakeOutOfIndex(file);
        } catch (...) {
            // Runs while the read's failure unwinds, which is the one reported.
        }
    });
    try {
        content.ReadIntoIndex(file);
    } catch (const DeferredAction&) {
        takeOut.Release();
        throw;
    }
    takeOut.Release();
}

void SiteMerge::Merge(bool& siteChanged, Gather::RemovalCallback removed) {
    const std::unique_ptr<SiteMergeContent> merge = SiteContentHooks::The().beginMerge();
    SiteMergeContent& holder = *merge;
    const SiteContentHooks& hooks = SiteContentHooks::The();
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
            RemoveContentFile(holder, *file.content, file.location);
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
        hooks.setFileMissing(*content, false);
        ReadIntoIndex(holder, *content, file.location, "Gather::SyncSiteByFile error merging data file problematic ");
        siteChanged = true;
    }

    m_step = cStagedFiles;
    bool iconArrived = false;
    for (const StagedFile& staged : m_stagedFiles) {
        siteChanged = true;
        if (MessageFile* content = m_site.FindMessageFile(staged.local)) {
            HeldEvaluation held;
            holder.CloseFile(*content);
            FileUtilities::ForceMoveFile(staged.stage, staged.local);
            LogWithPath(m_site, "Gather::SyncSiteByFile merging changes from file ", staged.local);
            holder.TakeOutOfIndex(*content);
            hooks.setFileMissing(*content, false);
            hooks.setSideLined(*content, false);
            LogWithPath(m_site, "Gather merging revision ", staged.local);
            ReadIntoIndex(holder, *content, staged.local, "Gather::SyncSiteByFile error merging data problematic ");
            continue;
        }
        FileUtilities::ForceMoveFile(staged.stage, staged.local);
        if (StoragePath::IsSiteIconFile(staged.local)) iconArrived = true;
        if (!IsContentFile(staged.local)) continue;
        MessageFile* content = m_site.AddMessageFile(staged.local);
        if (!content) continue;
        LogWithPath(m_site, "Gather merging new file ", staged.local);
        hooks.setFileMissing(*content, false);
        ReadIntoIndex(holder, *content, staged.local, "Gather::SyncSiteByFile error merging data2 problematic ");
    }

    m_step = cTransferNotations;
    holder.TransferRemaining(StoragePath::GetSiteDeletedStoreLocation(m_site.Name()), removed);

    m_step = cSiteIcon;
    // The site icon is shown by the user interface, which on this platform
    // reads it anew when it next draws the site; nothing to tell it.
    (void)iconArrived;
}
