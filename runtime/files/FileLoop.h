// Walks the entries of one directory in the locale's collation order of their
// names ("." and ".." never listed), optionally only the names matching a
// wildcard pattern, handing out each as a read FileItem. The loop works from
// the listing made at Start: entries that vanish before the loop reaches them
// are skipped; a directory that cannot be listed is an empty loop, no error.
// A loop belongs to one thread.
//   for (FileLoop loop(directory); loop.Unfinished(); ++loop) use(loop.Item());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/strings/FileLocation.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileType.h"

class FileLoop {
public:
    // Finished, with no directory.
    FileLoop() = default;
    explicit FileLoop(const FileLocation& directory) { Start(directory); }
    virtual ~FileLoop() = default;

    // Lists every entry of the directory.
    void Start(const FileLocation& directory);
    // Lists the entries whose whole name matches pattern: '*' any run of
    // characters (the empty run too), '?' one character, anything else
    // itself, case-sensitive; no classes, no escapes.
    void WildcardStart(const FileLocation& directory, const char* pattern);
    // Lists every entry and reads each with its own status: a symbolic link
    // is an entry of its own (dangling ones too), never what it points to.
    // The recursive deletions and copies walk directories this way.
    void LinkStart(const FileLocation& directory);

    bool Unfinished() const { return m_index < m_names.size(); }
    bool Finished() const { return !Unfinished(); }
    // The next entry that can still be read; past the last one the loop is
    // finished and the listing freed.
    FileLoop& operator++();

    // The current entry (read) and its path: the directory, "/", the name.
    const FileItem& Item() const { return m_item; }
    const FileLocation& Current() const { return m_current; }

    static bool MatchesPattern(const char* name, const char* pattern);

private:
    void Scan(const char* pattern);
    // From m_index on, reads entries until one can be read or none is left.
    void ReadFromIndex();

    std::string m_directory;
    std::vector<std::string> m_names;
    size_t m_index = 0;
    bool m_linksAsLinks = false;
    FileLocation m_current;
    FileItem m_item;
};

// A FileLoop over the entries whose names end in the extension of a kind:
// Log lists "*.log", HTML "*.htm"; Site, Preferences and Profile list every
// entry.
class TypedFileLoop : public FileLoop {
public:
    TypedFileLoop(const FileLocation& directory, FileType type) { Start(directory, type); }
    TypedFileLoop(const FileLocation& directory, const char* pattern) { WildcardStart(directory, pattern); }
    void Start(const FileLocation& directory, FileType type);
};
