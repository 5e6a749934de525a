/*
 * Keeps the two directories in process-wide stores that start as the fixed paths, and prepares
 * them on disk. The accessors hand out copies, and the file locations are built from these at each
 * call, so an override shows at the next lookup. The stores have no lock of their own, which is
 * why an override may come and go only while no other thread reads them.
 */
#include "reporting/compliance/ClientComplianceLocations.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/FileUtilities.h"

namespace {

FileLocation& RequestDirectoryStore() {
    static ProcessWide<FileLocation> location{ClientComplianceLocations::cRequestDirectory};
    return *location;
}

FileLocation& ResponseDirectoryStore() {
    static ProcessWide<FileLocation> location{ClientComplianceLocations::cResponseDirectory};
    return *location;
}

// A real directory owned by root (when we are root) with exactly mode.
void PrepareDirectory(const FileLocation& directory, mode_t mode) {
    const char* path = directory.FullPathName();
    struct stat status {};
    // lstat judges the name itself, so a link to a directory is unlinked as well, and its target
    // stays untouched.
    if (::lstat(path, &status) == 0 && !S_ISDIR(status.st_mode)) {
        if (::unlink(path) != 0) FileUtilities::ThrowError(errno);
    }
    FileUtilities::ForceDirectoryTreeExistence(directory);
    // The first status may be that of the removed entry or not filled at all; type, owner and mode
    // must come from what is there now.
    if (::lstat(path, &status) != 0) FileUtilities::ThrowError(errno);
    if (!S_ISDIR(status.st_mode)) FileUtilities::ThrowError(ENOTDIR);
    if (::geteuid() == 0 && (status.st_uid != 0 || status.st_gid != 0)) {
        if (::lchown(path, 0, 0) != 0) FileUtilities::ThrowError(errno);
    }
    // The mask includes the sticky bit, so 0777 is corrected to 01777. chmod is not subject to the
    // umask, which may have narrowed the mode at creation.
    if ((status.st_mode & 07777) != mode && ::chmod(path, mode) != 0) FileUtilities::ThrowError(errno);
}

}  // namespace

FileLocation ClientComplianceLocations::RequestDirectory() { return RequestDirectoryStore(); }
FileLocation ClientComplianceLocations::ResponseDirectory() { return ResponseDirectoryStore(); }

void ClientComplianceLocations::PrepareDirectories() {
    PrepareDirectory(RequestDirectory(), 01777);
    PrepareDirectory(ResponseDirectory(), 0755);
}

ClientComplianceLocationsOverride::ClientComplianceLocationsOverride(const char* requestDirectory,
                                                                     const char* responseDirectory)
    : m_previousRequest(RequestDirectoryStore()), m_previousResponse(ResponseDirectoryStore()) {
    // The previous values were copied by the initialisers before this. Nested overrides must end
    // in reverse order, or an inner directory is put back last.
    RequestDirectoryStore() = FileLocation(requestDirectory);
    ResponseDirectoryStore() = FileLocation(responseDirectory);
}

ClientComplianceLocationsOverride::~ClientComplianceLocationsOverride() {
    RequestDirectoryStore() = m_previousRequest;
    ResponseDirectoryStore() = m_previousResponse;
}
