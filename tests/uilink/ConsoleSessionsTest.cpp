// The console-user cache and the session list over real user-accounting
// records and an X socket directory of the test's own; the group hooks.
#include "uilink/SessionInfo.h"

#include <gtest/gtest.h>
#include <utmp.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "uilink/ConsoleUserCache.h"
#include "uilink/SessionGroupHooks.h"

namespace {

namespace fs = std::filesystem;

// The console as the records say: the user on ":0" (none for null) while
// display 0's socket exists. Puts the defaults back, and leaves the cache and
// the session list empty, when it goes.
class Console {
public:
    Console() {
        fs::create_directories(m_folder / "x11");
        testsupport::WriteWholeFile(m_folder / "x11/X0", "");
        UnixPlatform::SetUserAccountingFile(Records().c_str());
        UnixPlatform::SetXSocketDirectory((m_folder / "x11").c_str());
        LogIn(nullptr);
    }
    ~Console() {
        LogIn(nullptr);
        SessionInfo::RefreshList();
        UnixPlatform::SetUserAccountingFile(nullptr);
        UnixPlatform::SetXSocketDirectory(nullptr);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes the records anew and lets the main thread read them.
    void LogIn(const char* user) {
        testsupport::WriteWholeFile(Records(), "");
        if (user) {
            utmpname(Records().c_str());
            setutent();
            struct utmp entry = {};
            entry.ut_type = USER_PROCESS;
            std::strncpy(entry.ut_line, UnixPlatform::cDefaultConsoleLine, sizeof entry.ut_line);
            std::strncpy(entry.ut_user, user, sizeof entry.ut_user);
            std::strncpy(entry.ut_id, "0", sizeof entry.ut_id);
            pututline(&entry);
            endutent();
            utmpname(_PATH_UTMP);
        }
        UpdateLocalUserOnConsoleFromMainThread();
    }

private:
    std::string Records() const { return m_folder / "utmp"; }
    testsupport::TempDir m_folder;
};

std::string Cached() {
    char name[cConsoleUserCacheSize] = "?";
    return GetLocalUserOnConsoleFromMainThread(name, sizeof name) ? name : "(refused)";
}

TEST(ConsoleUserCache, HoldsTheConsoleUserForOtherThreads) {
    Console console;
    EXPECT_EQ(Cached(), "");
    char buffer[cConsoleUserCacheSize];
    EXPECT_TRUE(GetLocalUserOnConsoleFromMainThread(buffer, 1));
    EXPECT_FALSE(GetLocalUserOnConsoleFromMainThread(buffer, 0));
    EXPECT_FALSE(GetLocalUserOnConsoleFromMainThread(nullptr, sizeof buffer));

    console.LogIn("ann");
    EXPECT_EQ(Cached(), "ann");
    // One byte more than the name is needed, for its NUL.
    EXPECT_FALSE(GetLocalUserOnConsoleFromMainThread(buffer, 3));
    ASSERT_TRUE(GetLocalUserOnConsoleFromMainThread(buffer, 4));
    EXPECT_STREQ(buffer, "ann");

    // Names longer than eight characters are kept whole, never cut into
    // another user's name.
    console.LogIn("annabelle-lee");
    EXPECT_EQ(Cached(), "annabelle-lee");
    console.LogIn(nullptr);
    EXPECT_EQ(Cached(), "");
}

TEST(SessionList, FollowsTheConsoleUser) {
    Console console;
    SessionInfo::RefreshList();
    ASSERT_TRUE(SessionInfo::GetList().empty());
    uint32_t local = 9, remote = 9;
    SessionInfo::GetLoginCounts(local, remote);
    EXPECT_EQ(local, 0u);
    EXPECT_EQ(remote, 0u);

    console.LogIn("ann");
    EXPECT_TRUE(SessionInfo::RefreshList());
    ASSERT_EQ(SessionInfo::GetList().size(), 1u);
    EXPECT_EQ(SessionInfo::GetList().front().id, 0u);
    EXPECT_EQ(SessionInfo::GetList().front().userName, "ann");
    SessionInfo::GetLoginCounts(local, remote);
    EXPECT_EQ(local, 1u);
    EXPECT_EQ(remote, 0u);
    EXPECT_FALSE(SessionInfo::RefreshList());

    // Another user under the same id with no empty refresh between is a
    // change: the list takes the new name.
    console.LogIn("bob");
    EXPECT_TRUE(SessionInfo::RefreshList());
    EXPECT_EQ(SessionInfo::GetList().front().userName, "bob");
    EXPECT_FALSE(SessionInfo::RefreshList());

    console.LogIn(nullptr);
    EXPECT_TRUE(SessionInfo::RefreshList());
    EXPECT_TRUE(SessionInfo::GetList().empty());
    EXPECT_FALSE(SessionInfo::RefreshList());

    console.LogIn("bob");
    EXPECT_TRUE(SessionInfo::RefreshList());
    EXPECT_EQ(SessionInfo::GetList().front().userName, "bob");
}

TEST(SessionInfo, NullNameIsEmpty) {
    EXPECT_EQ(SessionInfo(0, nullptr).userName, "");
    EXPECT_EQ(SessionInfo(3, "ann").id, 3u);
}

TEST(SessionGroupHooks, KnowNoGroups) {
    std::list<std::string> groups;
    GetLocalGroupList(0, groups);
    EXPECT_TRUE(groups.empty());
    groups.push_back("staff");
    GetLocalGroupList(0, groups);
    EXPECT_EQ(groups, std::list<std::string>{"staff"});
    for (const char* group : {"staff", "", "wheel"}) {
        SCOPED_TRACE(group);
        EXPECT_FALSE(IsDomainGroupMember(0, 0, group));
        EXPECT_FALSE(IsDomainGroupMember(0, 0, ConstData(group)));
    }
    PurgeDomainGroupCacheEntries(0, 0);
    PurgeOldDomainGroupCacheEntries(Instant(), Instant());
}

}  // namespace
