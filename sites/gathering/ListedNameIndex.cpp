/*
 * Files each listed name under its lowered form and keeps list positions, not items, as the value.
 * A lookup reduces a location to the same kind of key, then turns the positions back into item
 * pointers through m_list.
 */
#include "sites/gathering/ListedNameIndex.h"

#include "sites/filelists/STDFileList.h"

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ListedNameIndex::Key(const char* name) {
    std::string key(name ? name : "");
    for (char& c : key) c = LowerAscii(c);
    return key;
}

ListedNameIndex::ListedNameIndex(const STDFileList& list) : m_list(list) {
    // Names that differ only in case share one entry: "A.txt" at index 2 and "a.TXT" at index 5
    // give "a.txt" with 2 and 5, so FirstAt returns item 2.
    for (STDFileLoop loop(list); loop.Unfinished(); ++loop) m_byName[Key(loop->Name())].push_back(loop.Index());
}

std::vector<const STDFileItem*> ListedNameIndex::ItemsAt(const FileLocation& directory,
                                                         const FileLocation& location) const {
    std::vector<const STDFileItem*> items;
    // An item's location is the directory, "/" and its name (the directory
    // itself for an empty name), so only the location's own last component
    // can name it.
    std::string key;
    if (location == directory) {
        // Key files null and empty names alike under this key.
        key = "";
    } else if (FileLocation(directory, location.Name()) == location) {
        key = Key(location.Name());
    } else {
        return items;
    }
    const auto found = m_byName.find(key);
    if (found == m_byName.end()) return items;
    for (uint32_t index : found->second) items.push_back(&m_list[index]);
    return items;
}

const STDFileItem* ListedNameIndex::FirstAt(const FileLocation& directory, const FileLocation& location) const {
    const std::vector<const STDFileItem*> items = ItemsAt(directory, location);
    return items.empty() ? nullptr : items.front();
}
