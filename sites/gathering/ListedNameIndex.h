// ListedNameIndex: the items of a file list by name, ASCII case ignored (as
// file locations compare), so that the merge, the clean-up and the archive
// check find an item for each of a site's many files without a scan of the
// whole list per file. Built once from a list that must outlive it and stay
// unchanged; one thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/strings/FileLocation.h"

class STDFileItem;
class STDFileList;

class ListedNameIndex {
public:
    explicit ListedNameIndex(const STDFileList& list);

    // The items whose location in directory (the directory joined with the
    // item's name) equals location, in list order; none when no item is
    // there.
    std::vector<const STDFileItem*> ItemsAt(const FileLocation& directory, const FileLocation& location) const;
    // The first of them; null when none.
    const STDFileItem* FirstAt(const FileLocation& directory, const FileLocation& location) const;

private:
    static std::string Key(const char* name);

    const STDFileList& m_list;
    std::unordered_map<std::string, std::vector<uint32_t>> m_byName;
};
