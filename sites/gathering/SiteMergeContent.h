// SiteMergeContent: the content index's side of one merge of a site
// (SiteMerge): it carries the notations of every content file that the
// merge replaces or deletes over to the new content, reads content files
// into the index and takes them out again. The merge asks the content hooks
// for one (SiteContentHooks::BeginMerge) and owns it for the merge; the
// default one, while no content index is wired in, does nothing (the site
// then has no content files to carry). Main thread only.
#pragma once

#include "foundation/strings/FileLocation.h"

class MessageFile;
class Site;

class SiteMergeContent {
public:
    // Told the id of every carried notation whose item the merge found gone.
    using RemovalCallback = void (*)(unsigned long long id, const Site& site);

    // Without Commit the carried notation files go back to where they were.
    virtual ~SiteMergeContent() = default;

    // The file's notations are carried to the new content and the file is
    // deleted from its site after Commit (a listed file the merge drops).
    virtual void PrepareToDelete(MessageFile& file) = 0;
    // The file's notations are carried to its new content (a replaced file).
    virtual void Add(MessageFile& file) = 0;
    // Keeps the carried notation files.
    virtual void Commit() = 0;
    // Parses the content file into the content index, its items taking up
    // the carried notations. Throws the readers' and the file layer's
    // exceptions, and MessageFileError.
    virtual void ReadIntoIndex(MessageFile& file) = 0;
    // Takes the file's records out of the content index (marks it problematic).
    virtual void TakeOutOfIndex(MessageFile& file) = 0;
    // Closes the file's descriptor when the index holds one open.
    virtual void CloseFile(MessageFile& file) = 0;
    // Writes every carried notation no new item took to removedList and
    // tells removed of each action among them.
    virtual void TransferRemaining(const FileLocation& removedList, RemovalCallback removed) = 0;
};
