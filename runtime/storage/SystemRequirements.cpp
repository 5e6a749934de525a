#include "runtime/storage/SystemRequirements.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/logs/EMsg.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/logs/Log.h"
#include "runtime/storage/StoragePath.h"

namespace {

// The status of a location, or the error number of the failed question.
int StatusError(const FileLocation& location) {
    struct stat status;
    if (FileSystemCalls::The().Stat(location.FullPathName(), &status) == 0) return 0;
    return errno;
}

// Makes the data, global and log directories; false only when that is refused.
bool CreateStorageDirectories() {
    try {
        StoragePath::GetDataLocation();
        StoragePath::GetGlobalLocation();
        StoragePath::GetLogLocation();
    } catch (const FilePermissionError&) {
        return false;
    } catch (const DebuggableException&) {
        // Other trouble is for the later checks to meet.
    } catch (const UnsetStorageLocation&) {
        // Other trouble is for the later checks to meet.
    }
    return true;
}

bool SiteDataFilesPass(const FileLocation& data) {
    for (FileLoop loop(data); loop.Unfinished(); ++loop) {
        const FileItem& item = loop.Item();
        if (!item.IsDirectory()) continue;
        if (std::strncmp(item.Name(), StoragePath::cRESERVED_MARKER, sizeof StoragePath::cRESERVED_MARKER - 1) == 0) {
            continue;
        }
        FileLocation site = StoragePath::GetSiteDataFileLocation(Stringy(item.Name()));
        if (!PassesFileAccessTest(site, AdviceFileTypes::Site())) return false;
    }
    return true;
}

}  // namespace

bool PassesFileAccessTest(const FileLocation& file, FileType type) {
    if (file.IsEmpty()) return true;
    try {
        int error = StatusError(file);
        if (error == 0) {
            FileReadingPath reading(file);
            reading.Close();
            FileWritingPath writing(file, FileWritingPath::OpenExistingFile());
            writing.Close();
            return true;
        }
        if (error == EACCES) return false;
        if (error != ENOENT) return true;
        FileWritingPath made(file, FileWritingPath::OpenNewFile(), type);
        made.Close();
        DeleteFile(file);
        return true;
    } catch (const FilePermissionError&) {
        return false;
    } catch (const DebuggableException&) {
        return true;  // only a refused access fails the test
    } catch (const UnsetStorageLocation&) {
        return true;  // only a refused access fails the test
    }
}

bool PassesAccessTest() {
    try {
        FileLocation data(StoragePath::GetStorageLocation(), StoragePath::cRESERVED_DIRECTORY_DATA);
        int error = StatusError(data);
        if (error == EACCES) return false;
        if (error == ENOENT && !CreateStorageDirectories()) return false;
        if (error != 0 && error != ENOENT) return true;

        if (!PassesFileAccessTest(LogDate(0).PathLocation(), AdviceFileTypes::Log())) return false;
        return SiteDataFilesPass(data);
    } catch (const FilePermissionError&) {
        return false;
    } catch (const DebuggableException&) {
        return true;  // only a refused access fails the test
    } catch (const UnsetStorageLocation&) {
        return true;  // only a refused access fails the test
    }
}

bool HasMinimumSystemRequirements() {
    if (PassesAccessTest()) return true;
    EMsg::HasRequiredPermissions();
    return false;
}
