#include "reporting/uploads/ArchiveManager.h"

ArchiveManager& ArchiveManager::The() {
    static ArchiveManager manager;
    return manager;
}

ArchiveManager::ArchiveManager() = default;

void ArchiveManager::DoWork(uint64_t, UploadManager&, bool) {}

std::string ArchiveManager::ArchiveNow(uint64_t computerId) {
    if (computerId == 0)
        return "No valid computer id";
    return "Unable to archive now because ArchiveManager not in Manual Operating Mode";
}

void ArchiveManager::ArchiveCleanupFolder(const FileLocation&) {}
