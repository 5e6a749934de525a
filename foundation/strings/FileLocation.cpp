#include "foundation/strings/FileLocation.h"

#include <cstring>
#include <strings.h>

#include "foundation/strings/PathParts.h"

namespace {

// A new NUL-terminated buffer holding the count bytes.
char* CopyOf(const char* text, size_t count) {
    char* copy = new char[count + 1];
    if (count) std::memcpy(copy, text, count);
    copy[count] = 0;
    return copy;
}

// The length of the text without its trailing '/' characters, kept at no less than floor.
size_t WithoutTrailingSlashes(const char* text, size_t length, size_t floor) {
    while (length > floor && text[length - 1] == '/') --length;
    return length;
}

}  // namespace

int CompareIgnoreCase(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : ""); }

int CompareIgnoreCaseN(const char* a, const char* b, unsigned n) { return strncasecmp(a ? a : "", b ? b : "", n); }

FileLocation::FileLocation(const char* path) : m_path(nullptr) {
    if (!path) return;
    // "/" alone must stay the root, so at least one character is kept.
    size_t length = std::strlen(path);
    m_path = CopyOf(path, WithoutTrailingSlashes(path, length, 1));
}

FileLocation::FileLocation(const FileLocation& parent, const char* name) : m_path(nullptr) {
    if (!name) name = "";
    Join(parent.m_path, name, std::strlen(name));
}

FileLocation::FileLocation(const FileLocation& parent, const ConstData& name) : m_path(nullptr) {
    const char* bytes = name.Chars();
    // The text of a path ends at its first NUL, whatever follows in the span.
    size_t length = bytes ? strnlen(bytes, name.Length()) : 0;
    Join(parent.m_path, bytes, length);
}

void FileLocation::Join(const char* parent, const char* name, size_t nameLength) {
    nameLength = WithoutTrailingSlashes(name, nameLength, 0);
    const size_t parentLength = parent ? std::strlen(parent) : 0;
    if (parentLength == 0 && nameLength == 0) return;
    const size_t separator = parentLength && nameLength ? 1 : 0;
    const size_t length = parentLength + separator + nameLength;
    char* path = new char[length + 1];
    if (parentLength) std::memcpy(path, parent, parentLength);
    if (separator) path[parentLength] = '/';
    if (nameLength) std::memcpy(path + parentLength + separator, name, nameLength);
    path[length] = 0;
    m_path = path;
}

FileLocation::FileLocation(const FileLocation& other) : m_path(nullptr) {
    if (other.m_path) m_path = CopyOf(other.m_path, std::strlen(other.m_path));
}

FileLocation& FileLocation::operator=(const FileLocation& other) {
    if (this == &other) return *this;
    char* copy = other.m_path ? CopyOf(other.m_path, std::strlen(other.m_path)) : nullptr;
    delete[] m_path;
    m_path = copy;
    return *this;
}

FileLocation& FileLocation::operator=(FileLocation&& other) noexcept {
    if (this == &other) return *this;
    delete[] m_path;
    m_path = other.m_path;
    other.m_path = nullptr;
    return *this;
}

void FileLocation::SetFullPathName(const char* path) {
    if (path == m_path) return;
    // Copy first: the new path may lie inside the text being replaced.
    char* copy = path ? CopyOf(path, std::strlen(path)) : nullptr;
    delete[] m_path;
    m_path = copy;
}

const char* FileLocation::Name() const {
    return SplitAtLastSlash(m_path).NameAfterSlash().data();
}

FileLocation MakeFileLocation(const char* path) { return FileLocation(path); }

bool operator==(const FileLocation& a, const FileLocation& b) {
    return CompareIgnoreCase(a.FullPathName(), b.FullPathName()) == 0;
}

bool operator!=(const FileLocation& a, const FileLocation& b) { return !(a == b); }

bool operator<(const FileLocation& a, const FileLocation& b) {
    return CompareIgnoreCase(a.FullPathName(), b.FullPathName()) < 0;
}
