#include "runtime/files/DirectoryListing.h"

#include <dirent.h>

#include <cstdlib>
#include <cstring>

#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/ScanList.h"

namespace {

int ListedEntry(const struct dirent* entry) {
    return std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0;
}

}  // namespace

std::vector<std::string> ListDirectoryNames(int directory) {
    ScanList list;
    list.count = FileSystemCalls::The().ScanDirAt(directory, ".", &list.entries, ListedEntry, alphasort);
    std::vector<std::string> names;
    for (int i = 0; i < list.count; ++i) names.emplace_back(list.entries[i]->d_name);
    return names;
}
