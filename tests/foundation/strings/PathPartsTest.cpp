/*
 * Checks how a path is cut at its last slash into directory and name, and which directory text the
 * result offers for opening. One table runs the edge cases, and a second test reads a null path as
 * an empty one.
 */
#include "foundation/strings/PathParts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PathParts, EdgeCases) {
    struct Row {
        const char* path;
        const char* directory;
        const char* name;
        bool hasSlash;
        const char* toOpen;
    };
    // "name" and "/name" both have an empty directory; hasSlash tells them apart, so the first
    // opens "." and the second "/".
    const Row rows[] = {
        {"", "", "", false, "."},
        {"name", "", "name", false, "."},
        {"/name", "", "name", true, "/"},
        {"/", "", "", true, "/"},
        {"a/b/", "a/b", "", true, "a/b"},
        {"//x", "/", "x", true, "/"},
        {"/a/b.c", "/a", "b.c", true, "/a"},
        {"a/b", "a", "b", true, "a"},
        {"dir/", "dir", "", true, "dir"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        PathParts parts = SplitAtLastSlash(row.path);
        EXPECT_EQ(parts.directory, row.directory);
        EXPECT_EQ(parts.name, row.name);
        EXPECT_EQ(parts.hasSlash, row.hasSlash);
        EXPECT_EQ(parts.DirectoryToOpen(), row.toOpen);
        EXPECT_EQ(parts.NameAfterSlash(), row.hasSlash ? row.name : "");
        // The name is the text's own tail, so callers may hand out its data.
        EXPECT_EQ(parts.name.data(), row.path + std::strlen(row.path) - parts.name.size());
        // The byte after the name is the path's own terminator, so data() works as a C string.
        EXPECT_EQ(parts.name.data()[parts.name.size()], '\0');
    }
}

TEST(PathParts, NullReadsAsEmpty) {
    PathParts parts = SplitAtLastSlash(static_cast<const char*>(nullptr));
    EXPECT_TRUE(parts.directory.empty());
    EXPECT_TRUE(parts.name.empty());
    EXPECT_FALSE(parts.hasSlash);
    EXPECT_EQ(parts.DirectoryToOpen(), ".");
}

}  // namespace
