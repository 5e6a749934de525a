// QUZOptionsManager: the question tools' options, read from the global
// option store of the configuration file named by ZIVClientConfigPath
// (reloaded when the manager is made). Each getter reads its option once and
// keeps the result for the process's life. Made on first use by The();
// single-threaded (the tools have one thread).
#pragma once

#include <cstdint>

#include "foundation/strings/FileLocation.h"

class QUZOptionsManager {
public:
    static QUZOptionsManager& The();

    // "StoragePath", default "/var/opt/ZIVClient".
    const FileLocation& StoragePath();
    // "LibPath", default "/opt/ZIVClient/ZIVLib".
    const FileLocation& LibPath();
    // "EMsgFile", no default (empty).
    const FileLocation& LogFileLocation();
    // "EMsgDetail", default 0.
    uint32_t LogFileDetail();

private:
    QUZOptionsManager();
    template <typename> friend class ProcessWide;
    const FileLocation& Read(FileLocation& slot, bool& read, const char* name, const char* fallback);

    FileLocation m_storage;
    FileLocation m_lib;
    FileLocation m_log;
    bool m_storageRead = false;
    bool m_libRead = false;
    bool m_logRead = false;
};
