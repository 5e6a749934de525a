#include "runtime/files/FileUtilitiesPL.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/TreeRemoval.h"

namespace {

// getcwd's buffer.
constexpr size_t cMaxDirectoryPath = 1024;

std::atomic<bool> gRandomSeeded{false};

bool ReadWorkingDirectory(std::string& out) {
    char buffer[cMaxDirectoryPath];
    if (!FileSystemCalls::The().GetCwd(buffer, sizeof buffer)) return false;
    out = buffer;
    return true;
}

// The entries of a directory, each judged by its own status (links not
// followed); entries that vanish since the listing are left out.
template <typename Visit>
void ForEachEntryItself(const FileLocation& directory, Visit visit) {
    FileLoop loop;
    for (loop.LinkStart(directory); loop.Unfinished(); ++loop) visit(loop.Item());
}

void CopyLink(const FileLocation& from, const FileLocation& to) {
    std::vector<char> text(PATH_MAX + 1);
    ssize_t length = FileSystemCalls::The().ReadLink(from.FullPathName(), text.data(), text.size() - 1);
    if (length < 0) FileUtilities::ThrowError(errno);
    text[static_cast<size_t>(length)] = '\0';
    if (FileSystemCalls::The().SymLink(text.data(), to.FullPathName()) == 0) return;
    if (errno == EEXIST) throw FileExistsError(errno);
    FileUtilities::ThrowError(errno);
}

}  // namespace

bool FileUtilitiesPL::SetCurrentDirectory(const FileLocation& directory) {
    return FileSystemCalls::The().ChDir(directory.FullPathName()) == 0;
}

FileLocation FileUtilitiesPL::GetCurrentDirectory() {
    std::string path;
    if (!ReadWorkingDirectory(path)) return FileLocation();
    return FileLocation(path.c_str());
}

FileLocation FileUtilitiesPL::GetParentDirectory(const FileLocation& location) {
    return FileUtilities::DirectoryName(location);
}

FileLocation FileUtilitiesPL::GetNamedFileAtLocation(const Stringy& name, const FileLocation& directory) {
    const char* text = name.CString();
    if (!text) text = "";
    if (text[0] == '/') return FileLocation(text);
    return FileLocation((std::string(directory.FullPathName()) + "/" + text).c_str());
}

void FileUtilitiesPL::MakeDirectoryEmpty(const FileLocation& directory) { TreeRemoval::EmptyDirectory(directory); }

void FileUtilitiesPL::RecursivelyDeleteDirectory(const FileLocation& directory) {
    MakeDirectoryEmpty(directory);
    FileUtilities::DeleteDirectory(directory);
}

void FileUtilitiesPL::RecursivelyCopyDirectoryContents(const FileLocation& from, const FileLocation& to) {
    ForEachEntryItself(from, [&to](const FileItem& entry) {
        FileLocation target(to, entry.Name());
        if (entry.IsDirectory()) {
            FileUtilities::CreateDirectory(target);
            RecursivelyCopyDirectoryContents(entry.Location(), target);
            return;
        }
        if (entry.IsSymbolicLink()) {
            CopyLink(entry.Location(), target);
            return;
        }
        FileUtilities::CopyFile(entry.Location(), target);
    });
}

void FileUtilitiesPL::MoveToUnusedLocationInDirectory(const FileLocation& file, const FileLocation& directory) {
    if (!IsDirectory(directory)) throw FileIOError();
    FileUtilities::MoveFile(file, GetTemporaryFileLocation(directory));
}

FileLocation FileUtilitiesPL::GetTemporaryFileLocation(const FileLocation& directory) {
    if (!gRandomSeeded.exchange(true)) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        std::srand(static_cast<unsigned>(now.tv_usec));
    }
    constexpr int cRandomLetters = 8;
    constexpr int cAlphabet = 26;
    for (;;) {
        std::string name = "tmp";
        for (int i = 0; i < cRandomLetters; ++i) name += static_cast<char>('A' + std::rand() % cAlphabet);
        FileLocation candidate(directory, name.c_str());
        struct stat status;
        if (FileSystemCalls::The().LStat(candidate.FullPathName(), &status) != 0) return candidate;
    }
}

bool FileUtilitiesPL::IsDirectory(const FileLocation& location) {
    struct stat status;
    return FileSystemCalls::The().Stat(location.FullPathName(), &status) == 0 && S_ISDIR(status.st_mode);
}
