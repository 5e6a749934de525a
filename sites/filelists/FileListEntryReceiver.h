// FileListEntryReceiver: what takes the entries of a site file list one by
// one (a list in memory, a merger, a reader's next stage). Used by one
// thread at a time.
#pragma once

#include "sites/filelists/STDFileItem.h"

class FileListEntryReceiver {
public:
    virtual ~FileListEntryReceiver() = default;
    virtual void ReceiveFileListEntry(const STDFileItem& item) = 0;
};
