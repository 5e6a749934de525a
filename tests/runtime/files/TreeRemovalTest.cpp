// Tree removal against somebody who can write the tree: a subfolder renamed
// away and replaced by a symbolic link to a folder outside, between the
// listing and the removal. Made deterministic through the file-system call
// table (the swap happens inside the listing call, or right after the
// subfolder's status was read), and once for real: a child running as nobody
// swaps the folder in a loop while root removes. The file outside the tree,
// root's, must survive every time.
#include "runtime/files/TreeRemoval.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "runtime/files/FileErrors.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/files/FileUtilitiesPL.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

FileLocation L(const std::string& path) { return FileLocation(path.c_str()); }

// The swap the seam makes, once: <tree>/sub moved to <away>, a link to
// <outside> put in its place.
struct Swap {
    std::string sub;
    std::string away;
    std::string outside;
    ino_t subInode = 0;
    bool done = false;

    void Make() {
        if (done) return;
        done = true;
        EXPECT_EQ(0, rename(sub.c_str(), away.c_str()));
        EXPECT_EQ(0, symlink(outside.c_str(), sub.c_str()));
    }
};
Swap gSwap;

bool IsSubPath(const char* path) { return path && gSwap.sub == path; }
bool IsSubName(const char* name) { return name && std::string(name) == "sub"; }

// The listing of the subfolder, by path (a removal that walks by names) or
// by its descriptor: the subfolder is swapped as soon as its names are read.
int SwappingScanDir(const char* directory, struct dirent*** list, int (*filter)(const struct dirent*),
                    int (*compare)(const struct dirent**, const struct dirent**)) {
    const int count = FileSystemCalls::Real().ScanDir(directory, list, filter, compare);
    if (IsSubPath(directory)) gSwap.Make();
    return count;
}
int SwappingScanDirAt(int fd, const char* name, struct dirent*** list, int (*filter)(const struct dirent*),
                      int (*compare)(const struct dirent**, const struct dirent**)) {
    const int count = FileSystemCalls::Real().ScanDirAt(fd, name, list, filter, compare);
    struct stat status;
    if (fstat(fd, &status) == 0 && status.st_ino == gSwap.subInode) gSwap.Make();
    return count;
}
// The subfolder's own status, read before it is entered: swapped right after.
int SwappingLStat(const char* path, struct stat* status) {
    const int result = FileSystemCalls::Real().LStat(path, status);
    if (IsSubPath(path)) gSwap.Make();
    return result;
}
int SwappingFStatAt(int fd, const char* name, struct stat* status, int flags) {
    const int result = FileSystemCalls::Real().FStatAt(fd, name, status, flags);
    if (IsSubName(name)) gSwap.Make();
    return result;
}

enum class Window { AfterListing, AfterStatus };

class TreeRemovalRace : public testing::Test {
protected:
    TempDir dir;
    std::string P(const std::string& name) { return dir / name; }

    // <tree>/sub/victim and <tree>/sub/deeper/victim, and outside/victim
    // with outside/deeper/victim, the files a followed link would reach.
    void MakeTrees(const std::string& tree) {
        for (const std::string& root : {tree, P("outside")}) {
            mkdir(root.c_str(), 0755);
        }
        mkdir((tree + "/sub").c_str(), 0755);
        mkdir((tree + "/sub/deeper").c_str(), 0755);
        mkdir(P("outside/deeper").c_str(), 0755);
        for (const std::string& file : {tree + "/sub/victim", tree + "/sub/deeper/victim", tree + "/top",
                                        P("outside/victim"), P("outside/deeper/victim")}) {
            WriteWholeFile(file, "kept");
        }
        gSwap = Swap{tree + "/sub", P("away"), P("outside")};
        struct stat status;
        ASSERT_EQ(0, stat(gSwap.sub.c_str(), &status));
        gSwap.subInode = status.st_ino;
    }
};

// Every removal of a tree, through both windows: nothing outside is touched;
// what the removal listed is removed where the folder went, and the link
// goes as a link. A data tree meeting a link where it had seen a folder
// refuses it; the other removals remove the link.
TEST_F(TreeRemovalRace, ASubfolderSwappedForALinkNeverLeadsOutOfTheTree) {
    struct Row {
        const char* name;
        Window window;
        std::function<void(const std::string&)> remove;
        bool refused;
        // The moved folder's names were listed and so removed.
        bool awayEmptied;
    };
    const auto dataTree = [](const std::string& tree) {
        FileUtilities::DeleteBelowDataDirectoryTree(L(tree), nullptr);
    };
    const auto anyTree = [](const std::string& tree) { FileUtilities::DeleteTree(L(tree)); };
    const auto recursively = [](const std::string& tree) { FileUtilitiesPL::RecursivelyDeleteDirectory(L(tree)); };
    const Row rows[] = {
        {"data tree, after the listing", Window::AfterListing, dataTree, false, true},
        {"data tree, after the status", Window::AfterStatus, dataTree, true, false},
        {"any tree, after the listing", Window::AfterListing, anyTree, false, true},
        {"any tree, after the status", Window::AfterStatus, anyTree, false, false},
        {"recursive deletion, after the listing", Window::AfterListing, recursively, false, true},
        {"recursive deletion, after the status", Window::AfterStatus, recursively, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::RunCommand("rm -rf " + testsupport::ShellQuote(P("")) + "*");
        const std::string tree = P("__ZIVData");
        MakeTrees(tree);
        {
            FileSystemCallsOverride seam;
            if (row.window == Window::AfterListing) {
                seam.Calls().ScanDir = SwappingScanDir;
                seam.Calls().ScanDirAt = SwappingScanDirAt;
            } else {
                seam.Calls().LStat = SwappingLStat;
                seam.Calls().FStatAt = SwappingFStatAt;
            }
            if (row.refused) {
                EXPECT_THROW(row.remove(tree), DirectoryNotFoundError);
            } else {
                EXPECT_NO_THROW(row.remove(tree));
            }
        }
        EXPECT_TRUE(gSwap.done) << "the swap was made";
        EXPECT_EQ("kept", ReadWholeFile(P("outside/victim")));
        EXPECT_EQ("kept", ReadWholeFile(P("outside/deeper/victim")));
        EXPECT_EQ(!row.awayEmptied, PathExists(P("away/victim")));
        EXPECT_EQ(!row.awayEmptied, PathExists(P("away/deeper/victim")));
        if (!row.refused) {
            EXPECT_FALSE(PathExists(tree));
        }
    }
}

// The trees themselves are still removed whole, links inside as links.
TEST_F(TreeRemovalRace, EveryRemovalStillRemovesItsWholeTree) {
    const std::string tree = P("__ZIVData");
    MakeTrees(tree);
    ASSERT_EQ(0, symlink(P("outside").c_str(), (tree + "/sub/deeper/link").c_str()));
    FileUtilities::DeleteBelowDataDirectoryTree(L(tree), nullptr);
    EXPECT_FALSE(PathExists(tree));
    EXPECT_EQ("kept", ReadWholeFile(P("outside/deeper/victim")));
    // A folder given with trailing slashes is the folder.
    MakeTrees(tree);
    FileUtilities::DeleteTree(L(tree + "//"));
    EXPECT_FALSE(PathExists(tree));
    // A name that cannot be removed from its parent is refused untouched.
    MakeTrees(tree);
    EXPECT_THROW(FileUtilities::DeleteTree(L(tree + "/sub/.")), DirectoryNotFoundError);
    EXPECT_THROW(FileUtilities::DeleteTree(L(tree + "/sub/deeper/..")), DirectoryNotFoundError);
    EXPECT_TRUE(PathExists(tree + "/sub/deeper/victim"));
    // A link given as the directory to empty is not entered.
    ASSERT_EQ(0, symlink(P("outside").c_str(), P("link").c_str()));
    EXPECT_THROW(FileUtilitiesPL::MakeDirectoryEmpty(L(P("link"))), DirectoryNotFoundError);
    EXPECT_EQ("kept", ReadWholeFile(P("outside/victim")));
}

// One descriptor is held per level: a tree deeper than the limit is refused
// part-way rather than let exhaust them; one at the limit goes whole.
TEST_F(TreeRemovalRace, TreesDeeperThanTheLimitAreRefused) {
    for (unsigned levels : {TreeRemoval::cMaxTreeRemovalDepth, TreeRemoval::cMaxTreeRemovalDepth + 1}) {
        SCOPED_TRACE(levels);
        std::string path = P("deep");
        mkdir(path.c_str(), 0755);
        for (unsigned i = 1; i < levels; ++i) {
            path += "/d";
            ASSERT_EQ(0, mkdir(path.c_str(), 0755));
        }
        if (levels <= TreeRemoval::cMaxTreeRemovalDepth) {
            FileUtilities::DeleteTree(L(P("deep")));
            EXPECT_FALSE(PathExists(P("deep")));
        } else {
            EXPECT_THROW(FileUtilities::DeleteTree(L(P("deep"))), DirectoryNotFoundError);
            testsupport::RunCommand("rm -rf " + testsupport::ShellQuote(P("deep")));
        }
    }
}

// The real race: the user's folder (nobody's) is removed by root again and
// again while nobody, in a child, keeps renaming its subfolder away and
// putting a link to root's folder in its place.
TEST_F(TreeRemovalRace, RootRemovingNobodysFolderWhileNobodySwapsItKeepsRootsFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
    constexpr uid_t cNobody = 65534;
    constexpr int cRemovals = 1000;
    ASSERT_EQ(0, chmod(dir.Path().c_str(), 0755));
    const std::string data = P("__ZIVData");
    const std::string user = data + "/user";
    const std::string outside = P("outside");
    mkdir(data.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    WriteWholeFile(outside + "/victim", "root's");

    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(cNobody) != 0 || setuid(cNobody) != 0) _exit(97);
        const std::string sub = user + "/sub", away = user + "/away", victim = sub + "/victim";
        for (;;) {
            mkdir(sub.c_str(), 0755);
            close(open(victim.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            rename(sub.c_str(), away.c_str());
            symlink(outside.c_str(), sub.c_str());
            unlink(sub.c_str());
            rename(away.c_str(), sub.c_str());
        }
    }
    int survived = 0;
    for (int i = 0; i < cRemovals; ++i) {
        mkdir(user.c_str(), 0700);
        chown(user.c_str(), cNobody, cNobody);
        try {
            FileUtilities::DeleteBelowDataDirectoryTree(L(user), nullptr);
        } catch (const FileIOError&) {
            // The swapper made the folder unremovable for this round (a link
            // met where a folder was, or a name added meanwhile): the next
            // round tries again.
        }
        if (!PathExists(outside + "/victim")) break;
        ++survived;
    }
    kill(swapper, SIGKILL);
    int status = 0;
    waitpid(swapper, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the swapper ran until stopped (status " << status << ")";
    EXPECT_EQ(cRemovals, survived) << "root's file outside the folder was removed";
    EXPECT_EQ("root's", ReadWholeFile(outside + "/victim"));
}

}  // namespace
