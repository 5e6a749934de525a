// FileListReceiver: the push interface through which every reader of site
// file lists delivers a list: Start once with the list's header values,
// ReceiveFileListEntry once per entry, then ReceiveEnd. Used by one thread
// at a time.
#pragma once

#include "sites/filelists/FileListEntryReceiver.h"
#include "sites/filelists/FileListHeaderSet.h"

class FileListReceiver : public FileListEntryReceiver {
public:
    ~FileListReceiver() override = default;
    void ReceiveFileListEntry(const STDFileItem& item) override = 0;
    virtual void Start(const FileListHeaderSet& headers) = 0;
    virtual void ReceiveEnd() = 0;
};
