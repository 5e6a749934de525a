// DownloadList: the files one action needs before its script may run, in
// the order they were added, built from the action's prefetch header fields
// and its script's download lines. A plain value: copies are deep (entries
// and scan flag). Owned by the action's record, the running action or the
// download job that copied it; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/containers/ExtensibleArray.h"
#include "transport/http/downloads/DownloadFileInfo.h"

class DownloadList {
public:
    DownloadList() = default;
    DownloadList(const DownloadList& other) = default;
    DownloadList& operator=(const DownloadList& other) = default;

    // An entry from an "action-download-prefetch" header value.
    void Add(ConstData headerValue) { m_files.Emplace(headerValue); }
    // An entry from the fields of a script's download line.
    void Add(ConstData url, ConstData sizeField, ConstData hashField, ConstData name, bool required) {
        m_files.Emplace(url, sizeField, hashField, name, required);
    }
    // A copy of an entry.
    void Add(const DownloadFileInfo& file) { m_files.Append(file); }

    uint32_t GetCount() const { return m_files.GetLength(); }
    // Entry index; throws IndexError for an index at or past the count.
    const DownloadFileInfo& GetDownloadFileInfo(uint32_t index) const;
    // Marks entry index as a utility; throws IndexError for an index at or
    // past the count.
    void SetUtility(uint32_t index);

    // Whether an entry at start or later is required; false for a start at
    // or past the count.
    bool AnyRequired(uint32_t start) const;
    // The small-job test: exactly one entry is required, it has a size, and
    // that size read as decimal (spaces skipped; other text reads as 0) is
    // below threshold.
    bool SingleDownloadLessThan(uint32_t threshold) const;

    // Set by the script scanner when it builds the list from the script, so
    // that taking the action does not scan again.
    void SetScanFlag() { m_scanFlag = true; }
    bool GetScanFlag() const { return m_scanFlag; }

    // No entries and the scan flag clear.
    void Reset();

private:
    const DownloadFileInfo& Checked(uint32_t index) const;

    bool m_scanFlag = false;
    // The first entry lives inside the list.
    ExtensibleArray<DownloadFileInfo, 1> m_files;
};
