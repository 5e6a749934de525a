// FileListMerger: combines the lists of one list file (a single list, or the
// leaves of a bundle in order) into one list by the many-part versions each
// list (its source versions) and each entry (creation and modification
// versions) carries: per file name it decides which entry survives, drops
// entries whose versions are inconsistent or superseded, and keeps one
// header set. The result is sorted by name (unsigned bytes, a proper prefix
// first), so even a single list leaves it filtered and sorted. Entries are
// dropped without a report. Reset, then per leaf Start, the entries and
// ReceiveEnd, then PutMergedFileList. One thread at a time.
#pragma once

#include <vector>

#include "foundation/languages/ManyVersion.h"
#include "sites/filelists/FileListHeaderSet.h"
#include "sites/filelists/FileListReceiver.h"
#include "sites/filelists/STDFileItem.h"

class FileListMerger : public FileListReceiver {
public:
    FileListMerger() { Reset(); }
    FileListMerger(const FileListMerger&) = delete;
    FileListMerger& operator=(const FileListMerger&) = delete;

    // Versions 0, the merged header set cleared (its display name stays),
    // both lists emptied.
    void Reset();
    // The merger as the receiver of the next leaf.
    FileListReceiver& StartLeafList() { return *this; }

    // A leaf begins: the previous result becomes the base.
    void Start(const FileListHeaderSet& headers) override;
    void ReceiveFileListEntry(const STDFileItem& item) override;
    // The leaf's result sorted, with the base entries it did not decide
    // carried over unless the leaf supersedes them.
    void ReceiveEnd() override;

    // Start with the merged header set, the result's entries in order,
    // ReceiveEnd; after no leaf, the cleared set and no entries. What the
    // receiver throws passes out.
    void PutMergedFileList(FileListReceiver& receiver) const;

    const FileListHeaderSet& MergedHeaders() const { return m_merged; }

private:
    using Versions = ManyVersionOfSize<ManyVersion::fixedSize>;

    // The first base entry with the name; null when none.
    const STDFileItem* FindInBase(const Stringy& name) const;

    Versions m_baseVersions{};
    Versions m_leafVersions{};
    bool m_leafNotOlder = true;
    FileListHeaderSet m_merged;
    std::vector<STDFileItem> m_base;
    std::vector<STDFileItem> m_result;
};
