/*
 * Drives a registry of site records that belongs to the whole process, first by direct calls and
 * then by a rebuild from disk. Because the registry is static, the base fixture empties it on both
 * sides of a test, and records are compared by walking the list from its head. The second fixture
 * points storage at a temporary directory, has a Python script write SiteData files there and
 * calls FindAll. Those tests then compare three things: the records that survive, the names passed
 * to the callbacks, and the directories left on disk.
 */
#include "sites/SiteMapHolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/files/FileSystemCalls.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"

namespace {

using testsupport::PathExists;
using testsupport::TempDir;

// Collects names in list order, so one comparison checks the ordering, the expected members and
// the absence of extras.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const SiteMap* record = SiteMapHolder::First(); record; record = record->Next())
        names.push_back(record->Name().CString());
    return names;
}

class SiteMapHolderTest : public ::testing::Test {
protected:
    void SetUp() override { SiteMapHolder::ReleaseAll(); }
    void TearDown() override { SiteMapHolder::ReleaseAll(); }

    // Fills in fixed values for what a test does not vary: directory /d/<name>, zero dates and
    // versions, and both repeats at 86400. The returned pointer is whatever SiteAdded hands back,
    // which may be a record that was already registered.
    static const SiteMap* Add(const char* name, const char* url, unsigned long orderKey = 0) {
        return SiteMapHolder::SiteAdded(FileLocation(FileLocation("/d"), name), Stringy(name), URL(ConstData(url)),
                                        SiteType(), orderKey, Instant(), Instant(), 0, 0, ConstManyVersionRef(),
                                        86400, 86400);
    }
};

TEST_F(SiteMapHolderTest, RecordsAreOrderedByOrderKeyThenName) {
    Add("b", "http://r/b", 0);
    Add("c", "http://r/c", 5);
    Add("a", "http://r/a", 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    Add("Z", "http://r/z", 0);  // byte order: upper case first
    // The order key outranks the name: d has key 1 and so stands before c with key 5, although c
    // sorts first by name.
    Add("d", "http://r/d", 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Z", "a", "b", "d", "c"}));
}

TEST_F(SiteMapHolderTest, NamesAreFoundIgnoringCaseAndURLsByEquality) {
    const SiteMap* action = Add("actionsite", "http://relay/action.zkt");
    const SiteMap* mine = Add("MySite", "http://relay/my%20site");
    const SiteMap* noUrl = Add("local", "");
    Add("zcopy", "http://relay/action.zkt");  // a later record with the same URL
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("mysite"), mine);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("ACTIONSITE"), action);
    // A prefix of a registered name is no match; the whole name must agree apart from case.
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("action"), nullptr);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("local"), noUrl);
    // Two records share this URL. The search gives the earlier one in list order, and actionsite
    // sorts before zcopy because both have order key 0.
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL(ConstData("http://relay/action.zkt"))), action);
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL(ConstData("http://relay/other.zkt"))), nullptr);
    // An empty URL finds nothing, even though "local" was added with empty URL text.
    EXPECT_EQ(SiteMapHolder::SearchForSiteLocator(URL()), nullptr);
    // The decoded form turns %20 back into a blank.
    EXPECT_STREQ(mine->SiteLocatorDecoded().CString(), "http://relay/my site");
}

TEST_F(SiteMapHolderTest, SiteAddedKeepsAMatchingRecordAndReplacesADifferentOne) {
    // Instants count microseconds, so the start date here is 5 seconds and the last gather 6
    // seconds.
    const SiteMap* first = SiteMapHolder::SiteAdded(
        FileLocation("/d/s"), "S", URL(ConstData("http://r/s")), SiteType(), 7, Instant(5000000), Instant(6000000),
        3, 11, ConstManyVersionRef(), 900, 1800);
    const uint32_t instance = SiteMapHolder::Instance();
    // Same URL and type, and a name that differs only in case: this counts as the same site. The
    // order key 0 and the repeats of 86400 passed here are dropped, and the record keeps 7 and
    // 900.
    const SiteMap* again = Add("s", "http://r/s");
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->OrderKey(), 7u);
    EXPECT_EQ(again->StartDate(), Instant(5000000));
    EXPECT_EQ(again->PublisherRepeat(), 900u);
    // A match leaves the instance counter alone, so a holder of the old value can tell that
    // nothing changed.
    EXPECT_EQ(SiteMapHolder::Instance(), instance);
    // Another type under the name: the old record goes.
    const SiteMap* replaced = SiteMapHolder::SiteAdded(FileLocation("/d/s"), "S", URL(ConstData("http://r/s")),
                                                       SiteType(true, 0, nullptr, nullptr), 0, Instant(), Instant(), 0,
                                                       0, ConstManyVersionRef(), 86400, 86400);
    // Order key 0 instead of 7 shows that this is a new record. From here on `first` refers to a
    // record that is gone and must not be used.
    EXPECT_EQ(replaced->OrderKey(), 0u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"S"}));
    // Replacing a record moves the counter by two, against zero for the match above.
    EXPECT_EQ(SiteMapHolder::Instance(), instance + 2);

    SiteMapHolder::SetCurrentSite(replaced);
    // The setters find the record by name without regard to case: "s" reaches the site registered
    // as "S".
    SiteMapHolder::SetGatherState("s", Instant(42), 9, ConstManyVersionRef());
    SiteMapHolder::SetUserRepeat("s", 3600);
    // The record is found by its present URL, the first argument, and then takes the second. %41
    // decodes to "A" in the check below.
    SiteMapHolder::SetSiteLocator(URL(ConstData("http://r/s")), URL(ConstData("http://r/t%41")));
    EXPECT_EQ(replaced->LastGather(), Instant(42));
    EXPECT_EQ(replaced->SiteVersion(), 9u);
    EXPECT_EQ(replaced->UserRepeat(), 3600u);
    EXPECT_STREQ(replaced->SiteLocatorDecoded().CString(), "http://r/tA");
    SiteMapHolder::SetUserRepeat("nobody", 1);  // nothing to do
    SiteMapHolder::SiteDeleted("S");
    // Deleting the current site also resets the current pointer, which would otherwise refer to a
    // deleted record.
    EXPECT_EQ(SiteMapHolder::CurrentSite(), nullptr);
    EXPECT_EQ(SiteMapHolder::First(), nullptr);
}

// ---- FindAll over a data directory --------------------------------------------

class FindAllTest : public SiteMapHolderTest {
protected:
    std::string SiteDir(const std::string& name) const { return dir / ("__ZIVData/" + name); }
    // Makes the site's __Local directory, then pipes the JSON to a script that writes the binary
    // file to the path it gets as argument. The name stands between single quotes in a shell
    // command, so it must not contain one itself.
    void Write(const std::string& name, const std::string& json) {
        testsupport::RunCommand("mkdir -p '" + SiteDir(name) + "/__Local'");
        auto result = testsupport::RunPython("oracles/site_data.py", {SiteDir(name) + "/__Local/SiteData"}, json);
        ASSERT_EQ(result.exitCode, 0);
    }
    // The gather time is in whole seconds: 200 here reads back as 200000000 microseconds. The URL
    // is pasted into the JSON unescaped.
    static std::string Site(const char* url, int lastGather, int orderKey = 0) {
        return std::string(R"({"version": "1.1.2", "url": ")") + url + R"(", "last_gather": )" +
               std::to_string(lastGather) + R"(, "order_key": )" + std::to_string(orderKey) + "}";
    }

    // Must be declared before `storage`, whose initialiser reads its path; members are built in
    // declaration order and destroyed in reverse.
    TempDir dir;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride log;
};

// FindAll is given plain functions, which have no place for test state, so the results land in
// these globals. A test clears the one it uses before the call.
std::vector<std::string> gFailed;
void OnFailed(const Stringy& name, const URL&) { gFailed.push_back(name.CString()); }
std::vector<std::string> gFound;
void OnFound(const URL&, const Stringy& name) { gFound.push_back(name.CString()); }

TEST_F(FindAllTest, WithoutADataDirectoryTheRegistryIsEmpty) {
    // This record has no directory behind it. FindAll drops it, so a pass rebuilds the registry
    // rather than adding to it, and a missing data directory still counts as success.
    Add("left", "http://r/left");
    EXPECT_TRUE(SiteMapHolder::FindAll(true));
    EXPECT_EQ(SiteMapHolder::First(), nullptr);
}

TEST_F(FindAllTest, DuplicateURLsKeepTheLaterGatherAndTheFirstOnATie) {
    Write("a1", Site("http://r/a", 100));
    Write("a2", Site("http://r/a", 200));  // later: wins, a1 deleted
    Write("b1", Site("http://r/b", 300));  // tie: the first in directory order wins
    Write("b2", Site("http://r/b", 300));
    // Here the first directory wins on time, 500 against 400. Its order key 2 also puts it behind
    // the key 0 sites.
    Write("c1", Site("http://r/c", 500, 2));
    Write("c2", Site("http://r/c", 400));
    gFound.clear();
    EXPECT_TRUE(SiteMapHolder::FindAll(true, &OnFound, &OnFailed));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a2", "b1", "c1"}));
    // The found callback also runs for sites that later lose to a duplicate, so six names are
    // reported for three records.
    EXPECT_EQ(gFound, (std::vector<std::string>{"a1", "a2", "b1", "b2", "c1", "c2"}));
    EXPECT_FALSE(PathExists(SiteDir("a1")));
    EXPECT_FALSE(PathExists(SiteDir("b2")));
    EXPECT_FALSE(PathExists(SiteDir("c2")));
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("c1")->OrderKey(), 2u);
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("a2")->LastGather().Microseconds(), 200 * 1000000LL);
    EXPECT_STREQ(SiteMapHolder::SearchForSiteName("a2")->Directory().FullPathName(), SiteDir("a2").c_str());

    // Without deleteStale the losers stay on disk.
    Write("a3", Site("http://r/a", 50));
    EXPECT_TRUE(SiteMapHolder::FindAll(false));
    EXPECT_TRUE(PathExists(SiteDir("a3")));
    // a3 gathered at 50, before a2 at 200, so it loses its place in the registry although its
    // directory stays.
    EXPECT_EQ(SiteMapHolder::SearchForSiteName("a3"), nullptr);
}

TEST_F(FindAllTest, ReservedDirectoriesAreNeverSitesAndBadFilesAreReported) {
    // The reserved directories hold well-formed site files, so it is the name that keeps them out
    // and not a read error.
    Write("__Global", Site("http://r/global", 1));
    Write("__other", Site("http://r/other", 1));
    Write("__okSite", Site("http://r/ok", 1));  // "__ok" is no reserved name
    Write("good", Site("http://r/good", 1));
    Write("old", R"({"version": "1.0.4"})");
    testsupport::RunCommand("mkdir -p '" + SiteDir("empty") + "'");
    testsupport::WriteWholeFile(SiteDir("plainfile"), "x");
    gFailed.clear();
    EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, &OnFailed));
    EXPECT_EQ(Names(), (std::vector<std::string>{"__okSite", "good"}));
    // "empty" has no SiteData file and "old" has version 1.0.4, which the version table does not
    // know. The plain file is passed over without a report, as it is no directory.
    EXPECT_EQ(gFailed, (std::vector<std::string>{"empty", "old"}));
    EXPECT_TRUE(PathExists(SiteDir("__Global")));
    EXPECT_TRUE(PathExists(SiteDir("__other")));
    EXPECT_TRUE(PathExists(SiteDir("plainfile")));
    EXPECT_FALSE(PathExists(SiteDir("old")));
    EXPECT_FALSE(PathExists(SiteDir("empty")));
}

TEST_F(FindAllTest, ASystemErrorKeepsTheSiteForTheNextPass) {
    Write("good", Site("http://r/good", 1));
    Write("flaky", Site("http://r/flaky", 1));
    // Static, because a lambda that converts to a function pointer cannot capture a local
    // variable.
    static int s_error;
    for (int error : {EIO, EMFILE, ENOSPC}) {
        SCOPED_TRACE(error);
        s_error = error;
        gFailed.clear();
        {
            FileSystemCallsOverride calls;
            // Fails just the paths below flaky and hands the others to the real call, so "good"
            // loads in the same pass.
            calls.Calls().Open = [](const char* path, int flags, mode_t mode) -> int {
                if (std::string(path).find("/flaky/") != std::string::npos) {
                    errno = s_error;
                    return -1;
                }
                return FileSystemCalls::Real().Open(path, flags, mode);
            };
            // The pass reports failure through its result, but a system error says nothing about
            // the file's content. So the failure callback stays silent and the directory is kept,
            // even with deletion switched on.
            EXPECT_FALSE(SiteMapHolder::FindAll(true, nullptr, &OnFailed));
        }
        EXPECT_EQ(Names(), (std::vector<std::string>{"good"}));
        EXPECT_TRUE(gFailed.empty());
        EXPECT_TRUE(PathExists(SiteDir("flaky") + "/__Local/SiteData"));
    }
    // With the override gone the same files load, which shows that the earlier passes left them
    // whole.
    EXPECT_TRUE(SiteMapHolder::FindAll(true));
    EXPECT_EQ(Names(), (std::vector<std::string>{"flaky", "good"}));
}

TEST_F(FindAllTest, TheLeadingFieldsOfEveryVersion) {
    Write("old", R"({"version": "1.0.8", "type": ">Master Action Site", "url": "http://r/o", "order_key": 3,
        "start": 10, "last_gather": 20, "option": 1, "user_repeat": 5, "publisher_repeat": 6,
        "site_version": 7})");
    Write("new", R"({"version": "1.1.0", "url": "http://r/n", "many_version": "4,5"})");
    URL url;
    SiteType type;
    unsigned long key = 0, version = 0, publisher = 0, user = 0;
    Instant start, gather;
    ScheduleOption option = 0;
    ManyVersionOfSize<ManyVersion::fixedSize> many{};
    ASSERT_TRUE(SiteMapHolder::GetSiteLocatorFromSiteDataFile("old", url, type, key, start, gather, option, version,
                                                              many, publisher, user));
    EXPECT_TRUE(url == URL(ConstData("http://r/o")));
    EXPECT_TRUE(type.IsMasterActionSite());
    EXPECT_EQ(key, 3u);
    EXPECT_EQ(start, Instant(10000000));
    EXPECT_EQ(gather, Instant(20000000));
    EXPECT_EQ(option, 1u);
    EXPECT_EQ(user, 5u);
    EXPECT_EQ(publisher, 6u);
    EXPECT_EQ(version, 7u);
    // Version 1.0.8 files carry no many-part version, so the parts read as zero.
    EXPECT_EQ(many.parts[0], 0u);
    ASSERT_TRUE(SiteMapHolder::GetSiteLocatorFromSiteDataFile("new", url, type, key, start, gather, option, version,
                                                              many, publisher, user));
    EXPECT_EQ(many.parts[0], 4u);
    EXPECT_EQ(many.parts[1], 5u);
    EXPECT_EQ(many.parts[2], 0u);
    EXPECT_FALSE(SiteMapHolder::GetSiteLocatorFromSiteDataFile("missing", url, type, key, start, gather, option,
                                                               version, many, publisher, user));
}

}  // namespace
