// FileLocation: the value type of a file or directory path. It owns a heap
// copy of the path text (null for the empty location); copies are deep and
// each object belongs to one thread at a time. Paths compare without regard
// to ASCII letter case, so they can key sorted sets and maps of files.
// CompareIgnoreCase / CompareIgnoreCaseN are the text comparisons under it.
#pragma once

#include <cstddef>

#include "foundation/bytes/ConstData.h"

// The C library's strcasecmp / strncasecmp: negative, 0 or positive. A null
// text compares as "".
int CompareIgnoreCase(const char* a, const char* b);
int CompareIgnoreCaseN(const char* a, const char* b, unsigned n);

class FileLocation {
public:
    FileLocation() : m_path(nullptr) {}
    // A copy of the path without its trailing '/' characters, but never
    // shorter than one character: "/" (or "///") stays "/". Null gives the
    // empty location.
    FileLocation(const char* path);  // NOLINT: implicit on purpose, path texts become locations freely
    // The parent's text unchanged, one "/" when both parts are non-empty,
    // then the name without its trailing '/' characters (all of them: a name
    // of slashes alone counts as empty). Neither the parent's trailing '/'
    // nor the name's leading '/' is removed, so the root and "etc" give
    // "//etc". Both parts empty give the empty location; a null name is empty.
    FileLocation(const FileLocation& parent, const char* name);
    // The same join with the name given as bytes (a NUL among them ends the text).
    FileLocation(const FileLocation& parent, const ConstData& name);
    FileLocation(const FileLocation& other);
    FileLocation(FileLocation&& other) noexcept : m_path(other.m_path) { other.m_path = nullptr; }
    FileLocation& operator=(const FileLocation& other);
    FileLocation& operator=(FileLocation&& other) noexcept;
    ~FileLocation() { delete[] m_path; }

    // Stores an unchanged copy of the path (trailing slashes kept); null
    // makes the location empty; the location's own text leaves it as it is.
    void SetFullPathName(const char* path);

    // The path text; "" for the empty location, never null.
    const char* FullPathName() const { return m_path ? m_path : ""; }
    // The text after the last '/', pointing into this location's text; ""
    // for the empty location and for a text without any '/'.
    const char* Name() const;
    bool IsEmpty() const { return !m_path || !*m_path; }

private:
    void Join(const char* parent, const char* name, size_t nameLength);

    char* m_path;
};

// The same as FileLocation(path).
FileLocation MakeFileLocation(const char* path);

// CompareIgnoreCase of both FullPathName texts: paths that differ only in
// ASCII letter case are equal, and the empty location equals "".
bool operator==(const FileLocation& a, const FileLocation& b);
bool operator!=(const FileLocation& a, const FileLocation& b);
bool operator<(const FileLocation& a, const FileLocation& b);
