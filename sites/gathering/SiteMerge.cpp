#include "sites/gathering/SiteMerge.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "foundation/containers/ScopeExit.h"
#include "runtime/control/DeferredAction.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileFlushQueue.h"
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

void SiteMerge::ListSiteFiles(SiteMergeContent& content, const ListedNameIndex& index) {
    for (FileLoop loop(m_site.SiteDirectory()); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile() || StoragePath::IsReservedFileLocation(loop.Current())) continue;
        SiteFile file{loop.Current(), m_site.FindMessageFile(loop.Current()),
                      index.FirstAt(m_site.SiteDirectory(), loop.Current()) != nullptr};
        if (file.content && !file.listed) content.PrepareToDelete(*file.content);
        m_siteFiles.push_back(file);
    }
}

void SiteMerge::ListStagedFiles(SiteMergeContent& content, const ListedNameIndex& index) {
    for (FileLoop loop(m_site.GatherDirectory()); loop.Unfinished(); ++loop) {
        if (!loop.Item().IsFile()) continue;
        const STDFileItem* item = index.FirstAt(m_site.GatherDirectory(), loop.Current());
        if (!item) continue;
        StagedFile staged{loop.Current(), StoragePath::LocalSiteFile(m_site.SiteDirectory(), item->Name())};
        if (MessageFile* file = m_site.FindMessageFile(staged.local)) content.Add(*file);
        m_stagedFiles.push_back(staged);
    }
}

void SiteMerge::DropUnlistedAndReadNewSiteFiles(SiteMergeContent& content, bool& siteChanged) {
    for (const SiteFile& file : m_siteFiles) {
        if (file.content && file.listed) continue;
        if (file.content) {
            RemoveContentFile(content, *file.content, file.location);
            siteChanged = true;
            continue;
        }
        if (!file.listed) {
            FileUtilities::ForceNonexistence(file.location);
            siteChanged = true;
            continue;
        }
        if (!IsContentFile(file.location)) continue;
        MessageFile* added = m_site.AddMessageFile(file.location);
        if (!added) continue;
        LogWithPath(m_site, "Gather merging to new ", file.location);
        SiteContentHooks::The().SetFileMissing(*added, false);
        ReadIntoIndex(content, *added, file.location, "Gather::SyncSiteByFile error merging data file problematic ");
        siteChanged = true;
    }
}

void SiteMerge::ReplaceContentFile(SiteMergeContent& content, MessageFile& file, const StagedFile& staged) {
    const SiteContentHooks& hooks = SiteContentHooks::The();
    HeldEvaluation held;
    content.CloseFile(file);
    FileUtilities::ForceMoveFile(staged.stage, staged.local, FileReplacementFlush::Deferred);
    LogWithPath(m_site, "Gather::SyncSiteByFile merging changes from file ", staged.local);
    content.TakeOutOfIndex(file);
    hooks.SetFileMissing(file, false);
    hooks.SetSideLined(file, false);
    LogWithPath(m_site, "Gather merging revision ", staged.local);
    ReadIntoIndex(content, file, staged.local, "Gather::SyncSiteByFile error merging data problematic ");
}

void SiteMerge::MoveStagedFilesIn(SiteMergeContent& content, bool& siteChanged) {
    // Every staged file reaches the disk before the first rename, rather
    // than each between the renames: a crash then leaves each site file
    // either old or whole and new. Each file is flushed on its own, not the
    // whole file system, so the merge never waits for what others left
    // dirty on the disk. The files an archive's unpacking kept were handed
    // to the flush queue as each was finished, so their flushes ran while
    // the next were unpacked and only the last ones are waited for here.
    for (const StagedFile& staged : m_stagedFiles) {
        if (m_flushes) {
            m_flushes->MakeDurable(staged.stage);
            continue;
        }
        FileUtilities::FlushFileData(staged.stage);
    }
    for (const StagedFile& staged : m_stagedFiles) {
        siteChanged = true;
        if (MessageFile* file = m_site.FindMessageFile(staged.local)) {
            ReplaceContentFile(content, *file, staged);
            continue;
        }
        FileUtilities::ForceMoveFile(staged.stage, staged.local, FileReplacementFlush::Deferred);
        if (!IsContentFile(staged.local)) continue;
        MessageFile* added = m_site.AddMessageFile(staged.local);
        if (!added) continue;
        LogWithPath(m_site, "Gather merging new file ", staged.local);
        SiteContentHooks::The().SetFileMissing(*added, false);
        ReadIntoIndex(content, *added, staged.local, "Gather::SyncSiteByFile error merging data2 problematic ");
    }
}

void SiteMerge::Merge(bool& siteChanged, Gather::RemovalCallback removed) {
    const std::unique_ptr<SiteMergeContent> content = SiteContentHooks::The().BeginMerge();
    const ListedNameIndex index(m_working);

    m_step = cListSite;
    ListSiteFiles(*content, index);
    m_step = cListStage;
    ListStagedFiles(*content, index);
    m_step = cCommitNotations;
    content->Commit();
    m_step = cSiteFiles;
    DropUnlistedAndReadNewSiteFiles(*content, siteChanged);
    m_step = cStagedFiles;
    MoveStagedFilesIn(*content, siteChanged);
    m_step = cTransferNotations;
    content->TransferRemaining(StoragePath::GetSiteDeletedStoreLocation(m_site.Name()), removed);
    // A new site icon needs no word: the user interface of this platform
    // reads it anew when it next draws the site.
    m_step = cSiteIcon;
}
