#include "runtime/logs/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "agent/hooks/ClientLogHooks.h"
#include "evaluation/content/MessageLocation.h"
#include "foundation/time/TimeObject.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/logs/ClientLogHooks.h"
#include "runtime/logs/EMsg.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/configuration/SettingValueAccess.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "support/ContentItems.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "runtime/ClientConfigurationFixture.h"

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr int64_t cSecond = 1000000;

SimulatedClock gClock;

// Local civil time in the test's zone, five hours west of UTC all year.
Instant LocalTime(uint32_t year, Month month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
    TimeObject t;
    t.date = DateRecord{day, month, year};
    t.time = TimeOfDay{hour, minute, second};
    t.zone = TimeZone(-5 * 3600);
    return Instant(t);
}

// The log naming real sites and items, as agent start-up wires it; the
// table is put back when the test ends.
struct RealClientLogHooks {
    HookOverride<ClientLogHooks> saved;
    RealClientLogHooks() { InstallClientLogHooks(); }
};

// A fresh log in a scratch storage tree, under a fixed zone and clock, with
// every event written to an event file.
class ClientLog : public testing::Test {
protected:
    void SetUp() override { gClock.SetNow(LocalTime(2024, Month::January, 5, 14, 5, 9)); }

    std::string LogsDirectory() { return dir / "__ZIVData/__Global/Logs"; }
    std::string DayFile(const char* name) { return LogsDirectory() + "/" + name; }
    std::string Events() { return PathExists(dir / "events.txt") ? ReadWholeFile(dir / "events.txt") : ""; }

    ClockOverride clockOverride{gClock};
    testsupport::TimeZoneOverride zone{"EST5"};
    TempDir dir;
    testconfig::ClientFileOverride clientFile{dir / "client.ini", testconfig::ClientFileOverride::Content::cEmpty};
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{10, dir / "events.txt"};
    RealClientLogHooks logHooks;
};

// ---- the day file -------------------------------------------------------------

TEST_F(ClientLog, ADayFileMatchesItsHandWrittenForm) {
    Site patches("Patches", "http://relay.example:52311/cgi-bin/ZIVGatherMirror.exe%3Furl=patches");
    Site unnamed("", "");

    Log::MakeEntry("Starting client version 7.1.8.13");
    LogMessage::SiteUnsubscribe(patches);
    LogMessage::SuccessfullDownload(patches, "http://admin:hunter2@relay.example:52311/Q123.exe",
                                    FileLocation("/var/opt/ZIVClient/__ZIVData/Patches/__Download/Q123.exe"));
    Log::MakeEntry("GatherAction command received.  Version up to date, gathering skipped.");

    gClock.SetNow(gClock.Now() + TimeInterval::Seconds(1));
    testsupport::ContentItems items(dir / "patches.zkm", &patches,
                                    {{1234567890123ull, "Security Update \r\n At 14:05:10 -0500 - Forged"},
                                     {42, "Status Of Action 77"}});
    testsupport::ContentItems looseItems(dir / "loose.zkm", nullptr, {{43, "Loose item"}});
    MessageLocation& update = items[0];
    MessageLocation& status = items[1];
    MessageLocation& loose = looseItems[0];
    LogMessage::LocationRelevant(update, true, false, LogMessage::cEvaluated);
    LogMessage::LocationRelevant(status, true, false, LogMessage::cEvaluated);
    LogMessage::LocationRelevant(loose, true, false, LogMessage::cEvaluated);
    LogMessage::LocationUserRead(update, false);
    LogMessage::LocationDelete(update, true);
    LogMessage::UnsuccessfullDownload(unnamed, "http://relay.example/a b.exe", FileLocation("x/a b.exe"));

    gClock.SetNow(LocalTime(2024, Month::January, 5, 23, 59, 59));
    Log::ClientShutdown("Service manager stop request");
    Log::Close();

    std::string expected = ReadWholeFile(std::string(ZIV_TEST_SOURCE_DIR) + "/runtime/fixtures/20240105.log");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), expected);
    EXPECT_FALSE(PathExists(DayFile("20240105.bkg")));
}

TEST_F(ClientLog, EveryEntryIsADebugEventToo) {
    Site patches("Patches", "http://relay.example/patches");
    Log::MakeEntry("plain entry");
    LogMessage::SiteUnsubscribe(patches);
    testsupport::ContentItems items(dir / "patches.zkm", &patches, {{7, "Item"}, {9, "Status Of Action 1"}});
    testsupport::ContentItems looseItems(dir / "loose.zkm", nullptr, {{8, "Loose"}});
    MessageLocation& item = items[0];
    MessageLocation& loose = looseItems[0];
    MessageLocation& status = items[1];
    LogMessage::LocationDelete(item, false);
    LogMessage::LocationDelete(loose, false);
    LogMessage::LocationDelete(status, false);

    std::string prefix = TimeToText(gClock.Now(), TimeZone(-5 * 3600)).String() + ": DebugMessage (";
    EXPECT_EQ(Events(), prefix + "plain entry)\n" + prefix + "Unsubscribed from KesSite and delete kestles.)\n" +
                            prefix + "Restored - Item (kestle:7))\n" + prefix + "Restored - Loose (kestle:8))\n");

    // Below detail 10 the log is written and the event file is not.
    EMsg::ConfigureForTesting(9, EMsg::cDefaultMaxSize, (dir / "quiet.txt").c_str());
    Log::MakeEntry("quiet entry");
    EXPECT_FALSE(PathExists(dir / "quiet.txt"));
    EXPECT_NE(ReadWholeFile(DayFile("20240105.log")).find("   quiet entry\r\n"), std::string::npos);
}

TEST_F(ClientLog, RelevanceWordings) {
    Site site("S", "");
    testsupport::ContentItems items(dir / "s.zkm", &site, {{5, "T"}, {6, nullptr}});
    MessageLocation& item = items[0];
    struct Row {
        bool relevant;
        bool fixed;
        RelevanceLogReason reason;
        const char* line;
    };
    const Row rows[] = {
        {true, false, 0, "   Relevant - T (kestle:5)\r\n"},
        {true, true, 1, "   Relevant - T (kestle:5)\r\n"},
        {true, false, 2, "   Relevant - T (kestle:5)\r\n"},
        {true, false, 3, "   Start monitoring action - T (kestle:5)\r\n"},
        {false, true, 0, "   Fixed - T (kestle:5)\r\n"},
        {false, false, 0, "   Not Relevant - T (kestle:5)\r\n"},
        {false, false, 1, "   Deleted - T (kestle:5)\r\n"},
        {false, false, 3, "   End monitoring action - T (kestle:5)\r\n"},
        {false, false, 2, ""},
        {true, false, 4, ""},
        {false, false, 4, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.relevant) + " " + std::to_string(row.reason));
        std::string before = PathExists(DayFile("20240105.log")) ? ReadWholeFile(DayFile("20240105.log")) : "";
        LogMessage::LocationRelevant(item, row.relevant, row.fixed, row.reason);
        std::string after = ReadWholeFile(DayFile("20240105.log"));
        std::string added = after.substr(before.size());
        // The first entry also brings the header and the "At" line.
        if (before.empty()) added = added.substr(added.find("   "));
        EXPECT_EQ(added, row.line);
    }
    // An item without a subject logs the bare prefix.
    MessageLocation& bare = items[1];
    LogMessage::LocationUserRead(bare, true);
    std::string text = ReadWholeFile(DayFile("20240105.log"));
    const std::string line = "   Read -  (kestle:6)\r\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

// The log alone: whatever a site or an item is, its entry says what the
// hooks say of it.
const Stringy& HookedSiteName(const Site&) {
    static const Stringy name("Hooked name");
    return name;
}
const Stringy& HookedSiteUrl(const Site&) {
    static const Stringy url("http://hooked.example/");
    return url;
}
const Site* s_hookedItemSite = nullptr;
LoggedItem HookedItem(const MessageLocation&) {
    LoggedItem item;
    item.id = 77;
    item.subject = Stringy("Hooked subject");
    item.site = s_hookedItemSite;
    return item;
}

TEST_F(ClientLog, SitesAndItemsAreNamedByTheHooks) {
    HookOverride<ClientLogHooks> fake;
    fake.Hooks().SiteName = HookedSiteName;
    fake.Hooks().SiteUrl = HookedSiteUrl;
    fake.Hooks().DescribeItem = HookedItem;
    Site site("Real", "http://real.example/");
    s_hookedItemSite = &site;
    testsupport::ContentItems items(dir / "s.zkm", &site, {{5, "Real subject"}});

    LogMessage::SiteUnsubscribe(site);
    LogMessage::LocationDelete(items[0], true);
    s_hookedItemSite = nullptr;
    LogMessage::LocationDelete(items[0], false);

    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")),
              "January 5, 2024\r\n\r\n"
              "At 14:05:09 -0500 - Hooked name (http://hooked.example/)\r\n"
              "   Unsubscribed from KesSite and delete kestles.\r\n"
              "   Deleted - Hooked subject (kestle:77)\r\n");
    EXPECT_NE(Events().find("DebugMessage (Restored - Hooked subject (kestle:77))\n"), std::string::npos);
}

TEST_F(ClientLog, WithoutHooksASiteIsUnnamedAndAnItemOnlyAnEvent) {
    HookOverride<ClientLogHooks> none;
    none.Hooks() = ClientLogHooks::Defaults();
    Site site("Real", "http://real.example/");
    testsupport::ContentItems items(dir / "s.zkm", &site, {{5, "Real subject"}});

    LogMessage::SiteUnsubscribe(site);
    LogMessage::LocationDelete(items[0], true);

    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")),
              "January 5, 2024\r\n\r\n"
              "At 14:05:09 -0500 - \r\n"
              "   Unsubscribed from KesSite and delete kestles.\r\n");
    EXPECT_NE(Events().find("DebugMessage (Deleted -  (kestle:0))\n"), std::string::npos);
}

TEST_F(ClientLog, PrettyNamesOfDates) {
    struct Row {
        LogDate date;
        const char* name;
    };
    const Row rows[] = {
        {LogDate(5, Month::January, 2024), "January 5, 2024"},
        {LogDate(31, Month::December, 1999), "December 31, 1999"},
        {LogDate(29, Month::February, 2000), "February 29, 2000"},
        {LogDate(1, static_cast<Month>(13), 2024), " 1, 2024"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.date.PrettyName(), row.name);
    }
    // A day back crosses the year through the absolute day number.
    gClock.SetNow(LocalTime(2024, Month::January, 1, 0, 0, 0));
    EXPECT_EQ(LogDate(1), LogDate(31, Month::December, 2023));
    EXPECT_EQ(LogDate(0), LogDate(1, Month::January, 2024));
    // The local date: 23:30 on 4 January at -0500 is already the 5th in UTC.
    gClock.SetNow(LocalTime(2024, Month::January, 4, 23, 30, 0));
    EXPECT_EQ(LogDate(0), LogDate(4, Month::January, 2024));
    EXPECT_STREQ(LogDate(5, Month::March, 2009).PathLocation().Name(), "20090305.log");
    EXPECT_STREQ(LogDate(5, Month::March, 987).BackupPathLocation().Name(), "09870305.bkg");
}

TEST_F(ClientLog, FileNamesGiveDatesOnlyInRange) {
    struct Row {
        const char* name;
        bool valid;
    };
    const Row rows[] = {
        {"20240105.log", true},  {"19710101.bkg", true},  {"19700101.log", false}, {"99990101.log", false},
        {"20241301.log", false}, {"20240100.log", false}, {"20240132.log", false}, {"notes.log", false},
        {"2024010.log", false},  {"-20240105.log", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogDate date(1, Month::January, 1970);
        EXPECT_EQ(LogDate::ConvertFileLocationToLogDate(FileLocation(FileLocation("/logs"), row.name), date), row.valid);
    }
    LogDate date(1, Month::January, 1970);
    ASSERT_TRUE(LogDate::ConvertFileLocationToLogDate(FileLocation("/x/20090305.bkg"), date));
    EXPECT_EQ(date, LogDate(5, Month::March, 2009));
}

// ---- rotation -----------------------------------------------------------------

TEST_F(ClientLog, TheSizeLimitRotatesIntoTheBackupOnce) {
    SetSettingValueNumeric("_ZIVClient_Log_MaxSize", 60);
    Log::MakeEntry("first entry that brings the file past sixty bytes");
    std::string first = ReadWholeFile(DayFile("20240105.log"));
    ASSERT_GE(first.size(), 60u);
    EXPECT_FALSE(PathExists(DayFile("20240105.bkg")));

    // Past the limit: the file becomes the backup and a new one starts.
    Log::MakeEntry("second");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.bkg")), first);
    const std::string header = "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n";
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   second\r\n");

    // Below the limit it keeps appending.
    Log::MakeEntry("third");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   second\r\n   third\r\n");

    // The limit again: the current file goes, the backup stays.
    Log::MakeEntry("fourth entry, long enough to pass the limit");
    Log::MakeEntry("fifth");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.bkg")), first);
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   fifth\r\n");
}

TEST_F(ClientLog, WithASizeLimitOfZeroTheFileHoldsOnlyTheLatestEntry) {
    SetSettingValueNumeric("_ZIVClient_Log_MaxSize", 0);
    const std::string header = "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n";
    testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(LogsDirectory()));
    WriteWholeFile(DayFile("20240105.log"), "");
    Log::MakeEntry("one");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   one\r\n");
    Log::MakeEntry("two");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.bkg")), header + "   one\r\n");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   two\r\n");
    Log::MakeEntry("three");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.bkg")), header + "   one\r\n");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), header + "   three\r\n");
}

TEST_F(ClientLog, AFileAlreadyOverTheLimitAtStartTakesOneEntryBeforeItRotates) {
    SetSettingValueNumeric("_ZIVClient_Log_MaxSize", 60);
    testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(LogsDirectory()));
    const std::string earlier = "January 5, 2024\r\n\r\nAt 09:00:00 -0500 - \r\n   " + std::string(80, 'x') + "\r\n";
    WriteWholeFile(DayFile("20240105.log"), earlier);

    // The size is compared before a write: the first entry of the process
    // still goes into the full file, under an "At" line but no header.
    Log::MakeEntry("one");
    const std::string full = earlier + "At 14:05:09 -0500 - \r\n   one\r\n";
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), full);
    EXPECT_FALSE(PathExists(DayFile("20240105.bkg")));

    Log::MakeEntry("two");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.bkg")), full);
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n   two\r\n");
}

TEST_F(ClientLog, ARestartOnTheSameDayAppendsWithAnAtLine) {
    Log::MakeEntry("before the restart");
    Log::ResetForTesting();
    Log::MakeEntry("after the restart");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")),
              "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n   before the restart\r\n"
              "At 14:05:09 -0500 - \r\n   after the restart\r\n");
}

TEST_F(ClientLog, ANewDayStartsANewFile) {
    Log::MakeEntry("late");
    gClock.SetNow(LocalTime(2024, Month::January, 6, 0, 0, 1));
    Log::MakeEntry("early");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n   late\r\n");
    EXPECT_EQ(ReadWholeFile(DayFile("20240106.log")), "January 6, 2024\r\n\r\nAt 00:00:01 -0500 - \r\n   early\r\n");
}

// ---- clean-up -------------------------------------------------------------------

TEST_F(ClientLog, CleanUpKeepsTheConfiguredDays) {
    struct Row {
        const char* name;
        bool kept;
    };
    const Row rows[] = {
        {"20231226.log", true},   // ten days before 5 January
        {"20231226.bkg", true},
        {"20231225.log", false},  // eleven days
        {"20231225.bkg", false},
        {"20200101.log", false},
        {"19700101.log", true},   // not a valid log date
        {"20231301.log", true},
        {"notes.log", true},
        {"20200101.txt", true},   // not a log file
    };
    std::string logs = LogsDirectory();
    testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(logs));
    for (const Row& row : rows) WriteWholeFile(logs + "/" + row.name, "old\r\n");
    // A directory with a log name is no plain file.
    ASSERT_EQ(mkdir((logs + "/20200102.log").c_str(), 0777), 0);

    Log::MakeEntry("today");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PathExists(logs + "/" + row.name), row.kept);
    }
    EXPECT_TRUE(PathExists(logs + "/20200102.log"));
}

TEST_F(ClientLog, TheDaysToKeepAreReadAgainOnANewDay) {
    std::string logs = LogsDirectory();
    testsupport::RunCommand("mkdir -p " + testsupport::ShellQuote(logs));
    WriteWholeFile(logs + "/20240103.log", "x");
    Log::MakeEntry("today");
    EXPECT_TRUE(PathExists(logs + "/20240103.log"));
    // A change of the setting waits for the next day.
    SetSettingValueNumeric("_ZIVClient_Log_Days", 1);
    Log::MakeEntry("still today");
    EXPECT_TRUE(PathExists(logs + "/20240103.log"));
    gClock.SetNow(LocalTime(2024, Month::January, 6, 9, 0, 0));
    Log::MakeEntry("tomorrow");
    EXPECT_FALSE(PathExists(logs + "/20240103.log"));
    EXPECT_TRUE(PathExists(logs + "/20240105.log"));
}

TEST_F(ClientLog, ClientShutdownLogsAndStoresItsReason) {
    Log::ClientShutdown("Registration failure");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")),
              "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n   Client shutdown (Registration failure)\r\n");
    char stored[64] = {};
    bool found = false;
    ASSERT_TRUE(GetSettingValueString("_ZIVClient_LastShutdown_Reason", stored, sizeof stored, found));
    EXPECT_TRUE(found);
    EXPECT_STREQ(stored, "Registration failure");
}

// ---- failures and hostile texts ---------------------------------------------------

TEST_F(ClientLog, AFailedWriteLosesTheEntryAndItsEventOnly) {
    {
        FileSystemCallsOverride calls;
        // The day file cannot be made; everything else still opens.
        calls.Calls().Open = [](const char* path, int flags, mode_t mode) -> int {
            if (std::strstr(path, ".log")) {
                errno = ENOSPC;
                return -1;
            }
            return FileSystemCalls::Real().Open(path, flags, mode);
        };
        EXPECT_NO_THROW(Log::MakeEntry("lost"));
    }
    EXPECT_EQ(Events(), "");
    Log::MakeEntry("kept");
    EXPECT_EQ(ReadWholeFile(DayFile("20240105.log")), "January 5, 2024\r\n\r\nAt 14:05:09 -0500 - \r\n   kept\r\n");
    EXPECT_NE(Events().find("DebugMessage (kept)"), std::string::npos);
}

TEST_F(ClientLog, RelayTextsCannotForgeLinesOrShowCredentials) {
    Site site("Evil\r\n   forged\r\n", "http://user:secret@relay.example:52311/x%0D%0AAt 00:00:00 +0000 - y");
    LogMessage::SiteUnsubscribe(site);
    Log::MakeEntry("entry\nAt 00:00:00 +0000 - forged\r\n   forged entry");
    Log::MakeEntry("proxy http://me:pw@proxy:8080 failed");
    std::string text = ReadWholeFile(DayFile("20240105.log"));
    EXPECT_EQ(text,
              "January 5, 2024\r\n\r\n"
              "At 14:05:09 -0500 - Evil     forged   (http://***@relay.example:52311/x  At 00:00:00 +0000 - y)\r\n"
              "   Unsubscribed from KesSite and delete kestles.\r\n"
              "At 14:05:09 -0500 - \r\n"
              "   entry At 00:00:00 +0000 - forged     forged entry\r\n"
              "   proxy http://***@proxy:8080 failed\r\n");
    std::string events = Events();
    EXPECT_EQ(events.find("secret"), std::string::npos);
    EXPECT_EQ(events.find(":pw@"), std::string::npos);
    // One event line per entry: no CR or LF inside an event.
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 3);
    EXPECT_EQ(events.find('\r'), std::string::npos);
}

}  // namespace
