#include "runtime/files/FileLoop.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/ScanList.h"

namespace {

// Longer names are left out of a listing.
constexpr size_t cMaxListedNameLength = 512;

int ListedEntry(const struct dirent* entry) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return 0;
    return std::strlen(name) <= cMaxListedNameLength;
}

}  // namespace

bool FileLoop::MatchesPattern(const char* name, const char* pattern) {
    for (;; ++name, ++pattern) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (!*pattern) return true;
            for (; *name; ++name) {
                if (MatchesPattern(name, pattern)) return true;
            }
            return false;
        }
        if (!*name) return !*pattern;
        if (!*pattern) return false;
        if (*pattern != '?' && *pattern != *name) return false;
    }
}

void FileLoop::Start(const FileLocation& directory) { WildcardStart(directory, "*"); }

void FileLoop::WildcardStart(const FileLocation& directory, const char* pattern) {
    m_directory = directory.FullPathName();
    m_linksAsLinks = false;
    Scan(pattern ? pattern : "");
}

void FileLoop::LinkStart(const FileLocation& directory) {
    m_directory = directory.FullPathName();
    m_linksAsLinks = true;
    Scan("*");
}

void FileLoop::Scan(const char* pattern) {
    m_names.clear();
    m_index = 0;
    ScanList list;
    list.count = FileSystemCalls::The().ScanDir(m_directory.c_str(), &list.entries, ListedEntry, alphasort);
    for (int i = 0; i < list.count; ++i) {
        if (MatchesPattern(list.entries[i]->d_name, pattern)) m_names.emplace_back(list.entries[i]->d_name);
    }
    ReadFromIndex();
}

void FileLoop::ReadFromIndex() {
    for (; m_index < m_names.size(); ++m_index) {
        m_current = FileLocation((m_directory + "/" + m_names[m_index]).c_str());
        if (m_linksAsLinks) {
            if (m_item.TryToGetLinkStatus(m_current)) return;
            continue;
        }
        try {
            m_item.Get(m_current);
            return;
        } catch (const FileIOError&) {
            // The entry vanished since the listing.
        }
    }
    m_names.clear();
    m_names.shrink_to_fit();
    m_index = 0;
}

FileLoop& FileLoop::operator++() {
    if (Finished()) return *this;
    ++m_index;
    ReadFromIndex();
    return *this;
}

void TypedFileLoop::Start(const FileLocation& directory, FileType type) {
    std::string pattern = std::string("*") + AdviceFileTypes::ExtensionOfType(type);
    WildcardStart(directory, pattern.c_str());
}
