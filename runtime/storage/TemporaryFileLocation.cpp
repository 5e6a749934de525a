#include "runtime/storage/TemporaryFileLocation.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileUtilitiesPL.h"
#include "runtime/files/FileWritingPath.h"
#include "runtime/storage/StoragePath.h"

namespace {

std::atomic<uint32_t> gTemporaryCounter{0};
std::atomic<uint32_t> gClientDataCounter{0};

FileLocation NumberedName(const FileLocation& directory, const char* prefix, const char* suffix,
                          std::atomic<uint32_t>& counter) {
    std::string name = std::string(prefix) + suffix + std::to_string(counter.fetch_add(1));
    return FileLocation(directory, name.c_str());
}

}  // namespace

TemporaryFileLocation::TemporaryFileLocation() { Create(StoragePath::GetTemporaryLocation()); }

TemporaryFileLocation::TemporaryFileLocation(const FileLocation& directory) { Create(directory); }

TemporaryFileLocation& TemporaryFileLocation::operator=(const TemporaryFileLocation& other) {
    if (this == &other) return *this;
    // Copied first: other may be the only thing keeping its location alive
    // if it is reached through this object.
    FileLocation location = other.m_location;
    if (IsLastHolder()) Delete();
    ShareWith(other);
    m_location = std::move(location);
    return *this;
}

TemporaryFileLocation::~TemporaryFileLocation() {
    if (IsLastHolder()) Delete();
}

void TemporaryFileLocation::Create(const FileLocation& directory) {
    // A name taken between the look and the exclusive creation is rare; a
    // run of them means something else is wrong, and the last error says what.
    constexpr uint32_t cMaxAttempts = 100;
    for (uint32_t attempt = 1;; ++attempt) {
        m_location = FileUtilitiesPL::GetTemporaryFileLocation(directory);
        try {
            FileWritingPath(m_location, FileWritingPath::OpenNewFile(), AdviceFileTypes::Text()).Close();
            return;
        } catch (const FileExistsError&) {
            if (attempt == cMaxAttempts) throw;
        }
    }
}

void TemporaryFileLocation::Delete() {
    try {
        FileUtilities::ForceNonexistence(m_location);
    } catch (const FileIOError&) {
        // Called from destructors, which cannot report; at worst the file stays.
    }
}

bool MakeTemporaryFileLocation(FileLocation& out, const char* suffix) {
    out = NumberedName(StoragePath::GetTemporaryLocation(), "__b", suffix ? suffix : "_big", gTemporaryCounter);
    FileUtilities::ForceNonexistence(out);
    return true;
}

FileLocation LocationForTemporaryFile() {
    FileLocation location;
    MakeTemporaryFileLocation(location, nullptr);
    FileUtilities::ForceNonexistence(location);
    return location;
}

FileLocation GetTempDirectory() { return StoragePath::GetTemporaryLocation(); }

void TemporaryClientDataFileLocation(FileLocation& out, const char* suffix) {
    out = NumberedName(StoragePath::GetDataLocation(), StoragePath::cRESERVED_MARKER, suffix ? suffix : "",
                       gClientDataCounter);
    FileUtilities::ForceNonexistence(out);
}
