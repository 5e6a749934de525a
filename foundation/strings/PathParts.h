// A path split at its last '/': the one way the code base takes a path apart
// into the directory and the name in it. The parts are views into the text
// given, which must outlive them; name is a suffix of that text, so its
// data() is null-terminated. No allocation; any thread.
//
// The edge cases (directory | name | hasSlash | DirectoryToOpen()):
//   ""      ""    ""      no   "."
//   "name"  ""    "name"  no   "."
//   "/name" ""    "name"  yes  "/"
//   "/"     ""    ""      yes  "/"
//   "a/b/"  "a/b" ""      yes  "a/b"
//   "//x"   "/"   "x"     yes  "/"
// Only the last '/' counts: repeated or trailing slashes are not folded, and
// "." or ".." get no meaning. A null path reads as "".
#pragma once

#include <string>
#include <string_view>

struct PathParts {
    // The text before the last '/'; "" without a '/' and when the only
    // '/' is the first character.
    std::string_view directory;
    // The text after the last '/'; the whole text without a '/'.
    std::string_view name;
    bool hasSlash = false;

    // The directory that holds the named entry, as a path that can be opened:
    // "." for a path without '/', "/" for a path whose last '/' is its first
    // character, else directory.
    std::string DirectoryToOpen() const;
    // The name, or "" for a path without a '/' (a bare name then counts as
    // no entry of a directory). Null-terminated either way.
    std::string_view NameAfterSlash() const { return hasSlash ? name : std::string_view(""); }
};

PathParts SplitAtLastSlash(const char* path);
PathParts SplitAtLastSlash(std::string_view path);
