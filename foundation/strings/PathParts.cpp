#include "foundation/strings/PathParts.h"

PathParts SplitAtLastSlash(const char* path) { return SplitAtLastSlash(std::string_view(path ? path : "")); }

PathParts SplitAtLastSlash(std::string_view path) {
    PathParts parts;
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        parts.name = path;
        return parts;
    }
    parts.hasSlash = true;
    parts.directory = path.substr(0, slash);
    parts.name = path.substr(slash + 1);
    return parts;
}

std::string PathParts::DirectoryToOpen() const {
    if (!hasSlash) return ".";
    if (directory.empty()) return "/";
    return std::string(directory);
}
