#include "runtime/files/TreeRemoval.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/strings/PathParts.h"
#include "runtime/files/DirectoryListing.h"
#include "runtime/files/FileDescriptor.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"

namespace {

// A directory entered by the walk: never through a link, never anything else.
constexpr int cDirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
// The root's parent is only a place to resolve names in; search permission
// on it is enough, as it was for a removal by path.
constexpr int cParentOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

FileSystemCalls& Calls() { return FileSystemCalls::The(); }

bool IsRemovedAsEntry(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

// The entry's own status (a link is a link); false when nothing is there.
bool StatusAt(int directory, const char* name, struct stat& status) {
    return Calls().FStatAt(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// unlinkat; an entry gone in the meantime is as good as removed.
void UnlinkAt(int directory, const char* name, int flags) {
    if (Calls().UnlinkAt(directory, name, flags) == 0 || errno == ENOENT) return;
    FileUtilities::ThrowError(errno);
}

// What FileUtilities::ForceNonexistence does to a path, to a name of the open
// directory: a file or a link unlinked, a directory removed when empty,
// anything else left alone.
void RemoveEntryAt(int directory, const char* name) {
    struct stat status;
    if (!StatusAt(directory, name, status)) return;
    if (IsRemovedAsEntry(status.st_mode)) {
        UnlinkAt(directory, name, 0);
        return;
    }
    if (S_ISDIR(status.st_mode)) UnlinkAt(directory, name, AT_REMOVEDIR);
}

bool ContainsIgnoringCase(const std::string& text, const char* needle) {
    const size_t length = std::strlen(needle);
    for (size_t at = 0; at + length <= text.size(); ++at) {
        if (strncasecmp(text.c_str() + at, needle, length) == 0) return true;
    }
    return length == 0;
}

// One walk: the kind of tree and, for a data tree, the name every path in it
// must contain.
class TreeWalk {
public:
    // dataName null: any tree (RemoveTree); else a data tree.
    explicit TreeWalk(const char* dataName) : m_dataName(dataName) {}

    void CheckDataPath(const std::string& path) const {
        if (!m_dataName) return;
        if (path.empty() || path.find("..") != std::string::npos || !ContainsIgnoringCase(path, m_dataName)) {
            throw DirectoryNotFoundError();
        }
    }

    // Removes the entry name of parent (path names it for the checks) with
    // everything below it; depth counts the levels above it.
    void Remove(int parent, const char* name, const std::string& path, unsigned depth) const {
        struct stat status;
        if (!StatusAt(parent, name, status)) return;
        if (!S_ISDIR(status.st_mode)) {
            if (m_dataName) throw DirectoryNotFoundError();
            RemoveEntryAt(parent, name);
            return;
        }
        FileDescriptor directory = Enter(parent, name, depth);
        if (!directory.IsOpen()) return;
        Empty(directory.Get(), path, depth + 1);
        directory.Reset();
        RemoveEntryAt(parent, name);
    }

    // Removes every entry of the open directory.
    void Empty(int directory, const std::string& path, unsigned depth) const {
        for (const std::string& name : ListDirectoryNames(directory)) {
            struct stat status;
            if (!StatusAt(directory, name.c_str(), status)) continue;
            if (IsRemovedAsEntry(status.st_mode)) {
                UnlinkAt(directory, name.c_str(), 0);
                continue;
            }
            const std::string below = path + "/" + name;
            CheckDataPath(below);
            Remove(directory, name.c_str(), below, depth);
        }
    }

    // The directory name of parent, opened from parent's descriptor; nothing
    // held when it went in the meantime, or (any tree) when it was replaced
    // by something that is no directory, which is then removed as an entry.
    FileDescriptor Enter(int parent, const char* name, unsigned depth) const {
        if (depth >= TreeRemoval::cMaxTreeRemovalDepth) throw DirectoryNotFoundError(ENAMETOOLONG);
        FileDescriptor directory(Calls().OpenAt(parent, name, cDirectoryOpenFlags, 0));
        if (directory.IsOpen()) return directory;
        const int error = errno;
        if (error == ENOENT) return directory;
        // A link or another entry put in the directory's place since its
        // status was read: never entered.
        if (error == ELOOP || error == ENOTDIR) {
            if (m_dataName) throw DirectoryNotFoundError(error);
            RemoveEntryAt(parent, name);
            return directory;
        }
        FileUtilities::ThrowError(error);
        return directory;
    }

private:
    const char* m_dataName;
};

// The root of a removal: its parent, open, and its name in it.
struct Root {
    std::string path;
    std::string name;
    FileDescriptor parent;
};

// Splits the location into its parent and name (trailing slashes dropped)
// and opens the parent. False when the parent cannot be reached: nothing is
// there to remove. A root named "." or ".." (or "/") is refused, since it
// cannot be removed from its parent: DirectoryNotFoundError.
bool OpenRoot(const FileLocation& location, Root& root) {
    root.path = location.FullPathName();
    while (root.path.size() > 1 && root.path.back() == '/') root.path.pop_back();
    const PathParts parts = SplitAtLastSlash(std::string_view(root.path));
    root.name = std::string(parts.name);
    if (root.name.empty() || root.name == "." || root.name == "..") throw DirectoryNotFoundError();
    root.parent.Reset(Calls().Open(parts.DirectoryToOpen().c_str(), cParentOpenFlags, 0));
    if (root.parent.IsOpen()) return true;
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return false;
    FileUtilities::ThrowError(errno);
    return false;
}

}  // namespace

void TreeRemoval::RemoveDataTree(const FileLocation& location, const char* dataName) {
    const TreeWalk walk(dataName);
    walk.CheckDataPath(location.FullPathName());
    Root root;
    if (!OpenRoot(location, root)) return;
    walk.Remove(root.parent.Get(), root.name.c_str(), root.path, 0);
}

void TreeRemoval::RemoveTree(const FileLocation& location) {
    if (location.FullPathName()[0] == '\0') return;
    Root root;
    if (!OpenRoot(location, root)) return;
    TreeWalk(nullptr).Remove(root.parent.Get(), root.name.c_str(), root.path, 0);
}

void TreeRemoval::EmptyDirectory(const FileLocation& directory) {
    if (directory.FullPathName()[0] == '\0') return;
    Root root;
    if (!OpenRoot(directory, root)) return;
    struct stat status;
    if (!StatusAt(root.parent.Get(), root.name.c_str(), status)) return;
    if (!S_ISDIR(status.st_mode)) throw DirectoryNotFoundError();
    const TreeWalk walk(nullptr);
    FileDescriptor opened(Calls().OpenAt(root.parent.Get(), root.name.c_str(), cDirectoryOpenFlags, 0));
    if (!opened.IsOpen()) {
        if (errno == ENOENT) return;
        if (errno == ELOOP || errno == ENOTDIR) throw DirectoryNotFoundError(errno);
        FileUtilities::ThrowError(errno);
    }
    walk.Empty(opened.Get(), root.path, 1);
}
