// STDFileListMaker: the FileListReceiver that fills an STDFileList (and, when
// given, a copy of the header set) from a reader. The caller's version (the
// site version it already holds) selects the difference archive. It owns
// neither list nor copy; operator() rebinds it. One thread at a time.
#pragma once

#include <cstdint>

#include "sites/filelists/FileListReceiver.h"
#include "sites/filelists/STDFileList.h"

class STDFileListMaker : public FileListReceiver {
public:
    STDFileListMaker() = default;

    FileListReceiver& operator()(uint32_t callerVersion, STDFileList& list) {
        return Bind(callerVersion, list, nullptr);
    }
    FileListReceiver& operator()(uint32_t callerVersion, STDFileList& list, FileListHeaderSet& copy) {
        return Bind(callerVersion, list, &copy);
    }

    // Copies the set into the copy target, then resets the list and takes
    // the header values over. Throws what FileListHeaderSet::
    // UseActionSiteEpochFlag throws for an epoch text that does not parse.
    void Start(const FileListHeaderSet& headers) override;
    // The list's AddItem (its mode filters).
    void ReceiveFileListEntry(const STDFileItem& item) override;
    void ReceiveEnd() override {}

private:
    FileListReceiver& Bind(uint32_t callerVersion, STDFileList& list, FileListHeaderSet* copy) {
        m_callerVersion = callerVersion;
        m_list = &list;
        m_copy = copy;
        return *this;
    }

    STDFileList* m_list = nullptr;
    FileListHeaderSet* m_copy = nullptr;
    uint32_t m_callerVersion = 0;
};
