/*
 * Runs directory loops, wildcard and typed filters, file items and name stripping against real
 * entries in a temporary directory. The loop tests create entries, start a loop on Dir() and
 * compare the names that Names() gathers by running the loop to its end. Expected orders depend on
 * the collation the fixture sets. One test replaces the Stat entry of the system call table with a
 * function driven by a global countdown, so that entries seem to vanish between listing and
 * reading. The read-only checks run in an unprivileged child that reports through its return
 * value.
 */
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/SimpleName.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteWholeFile;

// Runs the caller's loop to its end, so a test that also wants to look at the first entry needs a
// second loop. Names are copied into strings before the loop steps on.
std::vector<std::string> Names(FileLoop& loop) {
    std::vector<std::string> names;
    for (; loop.Unfinished(); ++loop) names.push_back(loop.Item().Name());
    return names;
}

class DirectoryLoops : public testing::Test {
protected:
    // The locale is process-wide and decides the order of entries: in byte order '.' (0x2E) comes
    // before 'B' (0x42), '_' (0x5F) and 'a' (0x61), while other locales may mix upper and lower
    // case.
    void SetUp() override { std::setlocale(LC_COLLATE, "C"); }
    void Make(const char* name, const std::string& bytes = "") { WriteWholeFile(dir / name, bytes); }
    FileLocation Dir() const { return FileLocation(dir.Path().c_str()); }
    TempDir dir;
};

TEST_F(DirectoryLoops, EveryEntryInCollationOrderWithoutDotEntries) {
    for (const char* name : {"b", "B", "a", "_x", "a.log", ".hidden"}) Make(name);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    FileLoop loop(Dir());
    // The C collation is byte order.
    EXPECT_EQ(Names(loop), (std::vector<std::string>{".hidden", "B", "_x", "a", "a.log", "b", "sub"}));
    FileLoop again(Dir());
    EXPECT_EQ(again.Current(), FileLocation((dir / ".hidden").c_str()));
    EXPECT_TRUE(again.Item().IsFile());
}

TEST_F(DirectoryLoops, LinksAsLinks) {
    Make("file");
    // The link text is relative and is resolved against the directory holding the link, so the
    // working directory of the test does not matter.
    ASSERT_EQ(symlink("file", (dir / "good").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    FileLoop following(Dir());
    std::vector<std::string> kinds;
    for (; following.Unfinished(); ++following) {
        kinds.push_back(std::string(following.Item().Name()) + (following.Item().IsFile() ? " file" : " other"));
    }
    // A dangling link cannot be read through; it is left out.
    EXPECT_EQ(kinds, (std::vector<std::string>{"file file", "good file"}));
    // LinkStart reports each link as itself, so the dangling one, which the loop above had to
    // drop, is listed here.
    FileLoop itself;
    kinds.clear();
    for (itself.LinkStart(Dir()); itself.Unfinished(); ++itself) {
        kinds.push_back(std::string(itself.Item().Name()) + (itself.Item().IsSymbolicLink() ? " link" : " file"));
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"dangling link", "file file", "good link"}));
}

// A '?' takes exactly one character and '*' any number including none, so "a*c" accepts "ac" but
// "a?c" does not. A leading dot gets no special treatment: "*.log" finds ".log". For "x.*.?" the
// star takes "log" and the question mark "1"; "x.log" lacks the second dot.
TEST_F(DirectoryLoops, WildcardPatterns) {
    for (const char* name : {"abc", "ac", "abbc", "axc", ".log", "x.log", "x.log.1"}) Make(name);
    struct Row {
        const char* pattern;
        std::vector<std::string> names;
    } rows[] = {
        {"a?c", {"abc", "axc"}},
        {"*.log", {".log", "x.log"}},
        {"a*c", {"abbc", "abc", "ac", "axc"}},
        {"*", {".log", "abbc", "abc", "ac", "axc", "x.log", "x.log.1"}},
        {"x.*.?", {"x.log.1"}},
        {"zzz", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        FileLoop loop;
        loop.WildcardStart(Dir(), row.pattern);
        EXPECT_EQ(Names(loop), row.names);
    }
    EXPECT_TRUE(FileLoop::MatchesPattern("abc", "a?c"));
    EXPECT_FALSE(FileLoop::MatchesPattern("ac", "a?c"));
    EXPECT_FALSE(FileLoop::MatchesPattern("abbc", "a?c"));
    EXPECT_FALSE(FileLoop::MatchesPattern("ABC", "a?c"));
    EXPECT_TRUE(FileLoop::MatchesPattern("", "*"));
    EXPECT_FALSE(FileLoop::MatchesPattern("", "?"));
}

// The filter of a typed loop is stricter than the type of an item: "A.HTM" is left out of the HTML
// loop, yet a FileItem for it reports the HTML type.
TEST_F(DirectoryLoops, TypedLoopsMatchTheExtensionExactly) {
    for (const char* name : {"a.htm", "a.html", "A.HTM", "b.log"}) Make(name);
    TypedFileLoop html(Dir(), AdviceFileTypes::HTML());
    EXPECT_EQ(Names(html), std::vector<std::string>{"a.htm"});
    TypedFileLoop all(Dir(), AdviceFileTypes::Site());
    EXPECT_EQ(Names(all).size(), 4u);
    TypedFileLoop logs(Dir(), "*.log");
    EXPECT_EQ(Names(logs), std::vector<std::string>{"b.log"});
    FileItem upper(FileLocation((dir / "A.HTM").c_str()));
    EXPECT_EQ(upper.Type().value, AdviceFileTypes::HTML().value);
}

TEST_F(DirectoryLoops, AMissingDirectoryIsAnEmptyLoop) {
    FileLoop loop(FileLocation((dir / "missing").c_str()));
    EXPECT_TRUE(loop.Finished());
    FileLoop idle;
    EXPECT_TRUE(idle.Finished());
    // Stepping a loop that was never started must leave it finished.
    ++idle;
    EXPECT_TRUE(idle.Finished());
}

TEST_F(DirectoryLoops, EntriesThatVanishAreSkipped) {
    for (const char* name : {"a", "b", "c", "d"}) Make(name);
    FileLoop loop(Dir());
    ASSERT_STREQ(loop.Item().Name(), "a");
    unlink((dir / "b").c_str());
    unlink((dir / "c").c_str());
    // A single step has to pass over both removed entries and land on "d".
    ++loop;
    ASSERT_TRUE(loop.Unfinished());
    EXPECT_STREQ(loop.Item().Name(), "d");
    ++loop;
    EXPECT_TRUE(loop.Finished());
    // Vanished before the first entry was read.
    Make("e");
    Make("f");
    FileLoop second;
    unlink((dir / "a").c_str());
    second.Start(Dir());
    EXPECT_EQ(Names(second), (std::vector<std::string>{"d", "e", "f"}));
}

// How many of the coming Stat calls fail. Set it before the loop is built, because the constructor
// already reads the first entry.
int gStatsToFail = 0;
int VanishingStat(const char* path, struct stat* status) {
    if (gStatsToFail > 0) {
        --gStatsToFail;
        errno = ENOENT;
        return -1;
    }
    // Goes to the real table, as a call through the replaced entry would come back here.
    return FileSystemCalls::Real().Stat(path, status);
}

TEST_F(DirectoryLoops, EntriesVanishingBetweenListingAndReading) {
    for (const char* name : {"a", "b", "c"}) Make(name);
    FileSystemCallsOverride seam;
    seam.Calls().Stat = VanishingStat;
    // The two failures use up "a" and "b"; the third Stat succeeds, so "c" is the first entry
    // seen.
    gStatsToFail = 2;
    FileLoop loop(Dir());
    EXPECT_EQ(Names(loop), std::vector<std::string>{"c"});
}

TEST_F(DirectoryLoops, ItemsOfEntries) {
    Make("f.txt", "12345");
    FileItem item(FileLocation((dir / "f.txt").c_str()));
    EXPECT_TRUE(item.IsFile());
    EXPECT_FALSE(item.IsDirectory());
    EXPECT_EQ(item.Length(), 5u);
    EXPECT_STREQ(item.Name(), "f.txt");
    EXPECT_EQ(item.Type().value, AdviceFileTypes::Text().value);
    EXPECT_FALSE(item.IsReadOnly());
    EXPECT_THROW(FileItem(FileLocation((dir / "missing").c_str())), FileItemError);
    // An item that has read no status refuses questions and Set() by throwing. TryToGet reports a
    // missing file by returning false instead, and still remembers the location it was given.
    FileItem unread;
    EXPECT_THROW(unread.IsFile(), FileItemError);
    EXPECT_THROW(unread.Length(), FileItemError);
    EXPECT_THROW(unread.Set(), FileItemError);
    EXPECT_FALSE(unread.TryToGet(FileLocation((dir / "missing").c_str())));
    EXPECT_STREQ(unread.Location().FullPathName(), (dir / "missing").c_str());
    ASSERT_EQ(symlink("f.txt", (dir / "link").c_str()), 0);
    // Construction follows the link and describes "f.txt"; TryToGetLinkStatus then replaces that
    // status with the one of the link itself, which turns both answers round.
    FileItem link(FileLocation((dir / "link").c_str()));
    EXPECT_TRUE(link.IsFile());
    EXPECT_FALSE(link.IsSymbolicLink());
    ASSERT_TRUE(link.TryToGetLinkStatus());
    EXPECT_TRUE(link.IsSymbolicLink());
    EXPECT_FALSE(link.IsFile());
}

TEST_F(DirectoryLoops, ModificationTimesAreSetInWholeSeconds) {
    Make("f");
    FileItem item(FileLocation((dir / "f").c_str()));
    const int64_t wanted = 1700000000123456;
    item.SetModificationTime(Instant(wanted));
    item.Set();
    // A new item is needed to see what the file system holds. The 123456 microseconds past the
    // full second are gone after Set(), although RoundToFileSystem leaves them in place.
    FileItem reread(FileLocation((dir / "f").c_str()));
    EXPECT_EQ(reread.ModificationTime().Microseconds(), 1700000000000000);
    EXPECT_EQ(reread.ModificationTime().Microseconds() % 1000000, 0);
    EXPECT_EQ(FileItem::RoundToFileSystem(Instant(wanted)).Microseconds(), wanted);
    EXPECT_EQ(FileTimeToInstant(42).Microseconds(), 42);
    EXPECT_EQ(FileItem::GetTimeBias(), 0);
    // The status is read while the file exists, so the later throw comes from Set() and not from
    // the constructor.
    FileItem gone(FileLocation((dir / "f").c_str()));
    unlink((dir / "f").c_str());
    EXPECT_THROW(gone.Set(), FileItemError);
}

// Root may write a file whatever its permission bits say, so mode 0444 means read-only just to an
// unprivileged process. The return value names the failed step: 1 for the locked file, 2 for the
// open one, 3 for the missing one.
TEST_F(DirectoryLoops, ReadOnlyAsSeenByAnUnprivilegedProcess) {
    Make("locked");
    chmod((dir / "locked").c_str(), 0444);
    Make("open");
    chmod((dir / "open").c_str(), 0666);
    const std::string locked = dir / "locked", open = dir / "open", missing = dir / "missing";
    int result = testsupport::RunAsUnprivileged([&]() -> int {
        if (!FileItem(FileLocation(locked.c_str())).IsReadOnly()) return 1;
        if (FileItem(FileLocation(open.c_str())).IsReadOnly()) return 2;
        FileItem gone;
        gone.TryToGet(FileLocation(missing.c_str()));
        try {
            gone.IsReadOnly();
            return 3;
        } catch (const FileItemError&) {
            // The refusal the child expects.
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
}

// Cuts at the last dot of the last path component. "name.tar.gz" loses just ".gz", ".profile" has
// its one dot in front and so nothing remains, and the dot in the directory "d.x" does not count.
TEST(SimpleNames, NameWithoutItsLastExtension) {
    struct Row {
        const char* path;
        const char* simple;
    } rows[] = {
        {"/d/name.tar.gz", "name.tar"}, {"/d/.profile", ""}, {"/d.x/name", "name"}, {"plain.txt", "plain"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_STREQ(SimpleName::Make(FileLocation(row.path)).CString(), row.simple);
        EXPECT_STREQ(SimpleName::Make(Stringy(row.path)).CString(), row.simple);
    }
    EXPECT_STREQ(SimpleName::Make(Stringy()).CString(), "");
}

}  // namespace
