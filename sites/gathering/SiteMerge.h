// SiteMerge: the merge phase of a synchronisation: once every file of the
// working list is staged and checked, moves the staged files into the site
// directory, deletes the files the list no longer names, and brings the
// content index and the items' notations up to date (a NotationHolder
// carries each replaced or deleted content file's notations over to the
// new content; what no new item takes goes to the site's "Deleted" store).
// The content index takes part through SiteContentHooks::BeginMerge.
// Lives for one merge; main thread only; the list must outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/strings/FileLocation.h"
#include "sites/gathering/Gather.h"
#include "transport/http/TransportStatus.h"

class FileFlushQueue;
class ListedNameIndex;
class MessageFile;
class SiteMergeContent;

class SiteMerge {
public:
    // flushes, when not null, holds the staged files whose flushes already
    // began (an archive's unpacking handed them over); it must outlive the merge.
    SiteMerge(Site& site, const STDFileList& working, FileFlushQueue* flushes = nullptr)
        : m_site(site), m_working(working), m_flushes(flushes) {}

    // Success, with siteChanged set when a file was added, replaced or
    // deleted. A failure ends the merge with one log line
    // ("Gather::SyncSiteByFile caught FileIOError <step> <text>", ...
    // caught DebuggableException ..., or, for another std::exception,
    // "Unhandled exception during final phase of gathering <step>"); files
    // already moved stay. The status is 22 "Unable to open/write/read local
    // file." when the disk filled or failed (ENOSPC, EIO: the site's data is
    // not at fault, the next pass merges again) and 24 "Site data
    // corrupted." for anything else. DeferredAction, std::bad_alloc and
    // exceptions outside std::exception pass on.
    TransportStatus Run(bool& siteChanged, Gather::RemovalCallback removed);

    // The merge steps, numbered in the failure lines.
    enum Step : uint32_t {
        cListSite = 1,
        cListStage = 2,
        cCommitNotations = 3,
        cSiteFiles = 4,
        cStagedFiles = 5,
        cTransferNotations = 6,
        cSiteIcon = 7,
    };

private:
    struct SiteFile {
        FileLocation location;
        MessageFile* content;
        bool listed;
    };
    struct StagedFile {
        FileLocation stage;
        FileLocation local;
    };

    void Merge(bool& siteChanged, Gather::RemovalCallback removed);
    // Notes every regular file of the site directory and whether the list
    // names it; the notations of a content file it drops are carried.
    void ListSiteFiles(SiteMergeContent& content, const ListedNameIndex& index);
    // Notes every staged file the list names; the notations of the content
    // file it replaces are carried.
    void ListStagedFiles(SiteMergeContent& content, const ListedNameIndex& index);
    // Deletes the files the list no longer names and reads the listed
    // content files the site does not know yet; siteChanged is set as
    // soon as a file goes or is read.
    void DropUnlistedAndReadNewSiteFiles(SiteMergeContent& content, bool& siteChanged);
    // Moves every staged file over its local name, reading content files
    // into the index; siteChanged is set before the first one moves. Every
    // staged file is durable before the first moves (a flush already begun
    // is waited for); a failed flush throws before any has moved.
    void MoveStagedFilesIn(SiteMergeContent& content, bool& siteChanged);
    // A staged copy replaces a known content file while the evaluation is held.
    void ReplaceContentFile(SiteMergeContent& content, MessageFile& file, const StagedFile& staged);
    void RemoveContentFile(SiteMergeContent& content, MessageFile& file, const FileLocation& location);
    // Reads the content file at location into the index; a failure logs
    // prefix and the path, takes the file out of the index and passes on.
    void ReadIntoIndex(SiteMergeContent& content, MessageFile& file, const FileLocation& location,
                       const char* failurePrefix);

    Site& m_site;
    const STDFileList& m_working;
    FileFlushQueue* m_flushes;
    Step m_step = cListSite;
    std::vector<SiteFile> m_siteFiles;
    std::vector<StagedFile> m_stagedFiles;
};
