#include "questiontools/QUZOptionsManager.h"

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/configuration/SettingStores.h"

QUZOptionsManager& QUZOptionsManager::The() {
    static ProcessWide<QUZOptionsManager> manager;
    return *manager;
}

QUZOptionsManager::QUZOptionsManager() { ReparseConfigFile(); }

const FileLocation& QUZOptionsManager::Read(FileLocation& slot, bool& read, const char* name, const char* fallback) {
    if (!read) {
        slot = UnixPlatform::ZIVGlobalOptionStore().GetFileLocationWithDefault(name, FileLocation(fallback));
        read = true;
    }
    return slot;
}

const FileLocation& QUZOptionsManager::StoragePath() {
    return Read(m_storage, m_storageRead, "StoragePath", "/var/opt/ZIVClient");
}

const FileLocation& QUZOptionsManager::LibPath() { return Read(m_lib, m_libRead, "LibPath", "/opt/ZIVClient/ZIVLib"); }

const FileLocation& QUZOptionsManager::LogFileLocation() { return Read(m_log, m_logRead, "EMsgFile", ""); }

uint32_t QUZOptionsManager::LogFileDetail() {
    return UnixPlatform::ZIVGlobalOptionStore().GetUInt32WithDefault("EMsgDetail", 0);
}
