#include "runtime/processes/ProcessTable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/processes/MeasureLogger.h"
#include "runtime/processes/MeasureLoggerStream.h"
#include "runtime/configuration/ConfigurationRegistry.h"
#include "runtime/files/FileSystemCalls.h"
#include "runtime/ClientConfigurationFixture.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

using testsupport::PathExists;
using testsupport::ReadWholeFile;
using testsupport::TempDir;
using testsupport::WriteWholeFile;

constexpr int64_t cBootSeconds = 1700000000;
constexpr int64_t cSecond = 1000000;
constexpr int64_t cMinute = 60 * cSecond;

// The clock the tables under test read.
SimulatedClock gClock;

// A process file system of the test's own: "stat" with the boot time and a
// directory with a "stat" record per process.
class FakeProc {
public:
    FakeProc() { WriteWholeFile(m_root / "stat", "cpu 1 2 3\nbtime " + std::to_string(cBootSeconds) + "\n"); }
    const char* Root() const { return m_root.Path().c_str(); }

    // startSeconds after boot.
    void Add(uint32_t pid, const std::string& name, uint64_t startSeconds) {
        std::string dir = m_root / std::to_string(pid);
        mkdir(dir.c_str(), 0755);
        uint64_t ticks = startSeconds * static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
        WriteWholeFile(dir + "/stat", std::to_string(pid) + " (" + name +
                                          ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " + std::to_string(ticks) +
                                          " 1000 10 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    }
    void Remove(uint32_t pid) {
        std::string dir = m_root / std::to_string(pid);
        unlink((dir + "/stat").c_str());
        rmdir(dir.c_str());
    }

private:
    TempDir m_root;
};

struct AppEvent {
    LogMeasureEventType kind;
    int64_t time;
    uint32_t count;
    std::string name;
};

// Records what the table tells its logger.
class RecordingLogger : public MeasureLogger {
public:
    void RecordEventApp(LogMeasureEventType kind, const Instant& time, uint32_t count, const ConstData&,
                        const ConstData& path, const Instant&) override {
        events.push_back({kind, time.Microseconds(), count, MakeString(path)});
    }
    void SampleTimeStamp(const Instant& time) override { samples.push_back(time.Microseconds()); }

    std::vector<AppEvent> Take() {
        std::vector<AppEvent> taken;
        taken.swap(events);
        return taken;
    }

    std::vector<AppEvent> events;
    std::vector<int64_t> samples;
};

std::string Describe(const std::vector<AppEvent>& events) {
    std::ostringstream text;
    for (const AppEvent& e : events) {
        text << (e.kind == LogMeasureEventType::AppStart ? "start " : "stop ") << e.name << " " << e.count << "; ";
    }
    return text.str();
}

const ProcessEntry* Find(const ProcessTable& table, const char* name) {
    uint32_t index = 0;
    if (!table.GetProcessIndexByName(name, index)) return nullptr;
    return &table.GetProcessEntry(index);
}

class Table : public testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override { gClock.SetNow(Instant((cBootSeconds + 1000) * cSecond)); }
    FakeProc proc;
    ProcessTable table{proc.Root()};
};

TEST_F(Table, CountsInstancesAndReportsStartsAndStops) {
    RecordingLogger logger;
    table.SetMeasureLogger(&logger);
    proc.Add(10, "app", 5);
    proc.Add(11, "other", 6);
    Instant serverTime(42 * cSecond);
    EXPECT_TRUE(table.BeginLoop(serverTime));
    // The process file system lists in no particular order.
    std::vector<AppEvent> firstEvents = logger.Take();
    std::sort(firstEvents.begin(), firstEvents.end(),
              [](const AppEvent& a, const AppEvent& b) { return a.name < b.name; });
    EXPECT_EQ(Describe(firstEvents), "start app 0; start other 0; ");
    EXPECT_EQ(logger.samples, std::vector<int64_t>{42 * cSecond});
    uint32_t generation = table.GetGeneration();

    EXPECT_FALSE(table.BeginLoop(serverTime)) << "nothing changed";
    EXPECT_TRUE(logger.Take().empty());
    EXPECT_EQ(table.GetGeneration(), generation);

    // A second instance: one start, passing the one instance before it.
    proc.Add(12, "app", 7);
    EXPECT_TRUE(table.BeginLoop(serverTime));
    std::vector<AppEvent> events = logger.Take();
    EXPECT_EQ(Describe(events), "start app 1; ");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, 42 * cSecond) << "events carry the refresh time";
    EXPECT_EQ(Find(table, "app")->running, 2u);
    EXPECT_GT(table.GetGeneration(), generation);

    // Both end: two stops, with 2 and then 1 instances before them.
    proc.Remove(10);
    proc.Remove(12);
    EXPECT_TRUE(table.BeginLoop(serverTime));
    EXPECT_EQ(Describe(logger.Take()), "stop app 2; stop app 1; ");
    EXPECT_EQ(Find(table, "app")->running, 0u);
    EXPECT_EQ(table.GetProcessCount(), 2u) << "entries are never removed";

    // Without a logger the counts still move.
    table.SetMeasureLogger(nullptr);
    proc.Add(13, "app", 9);
    EXPECT_TRUE(table.BeginLoop(serverTime));
    EXPECT_EQ(Find(table, "app")->running, 1u);
    EXPECT_TRUE(logger.events.empty());
}

TEST_F(Table, AttachingALoggerReportsWhatRunsAsStarted) {
    proc.Add(10, "app", 5);
    proc.Add(11, "app", 5);
    table.BeginLoop(gClock.Now());
    RecordingLogger logger;
    table.SetMeasureLogger(&logger);
    EXPECT_EQ(Find(table, "app")->running, 0u);
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(Describe(logger.Take()), "start app 0; start app 1; ");
    // Attaching again while attached changes nothing.
    table.SetMeasureLogger(&logger);
    EXPECT_FALSE(table.BeginLoop(gClock.Now()));
}

TEST_F(Table, StartTimesComeFromTheRecords) {
    proc.Add(10, "app", 100);
    table.BeginLoop(gClock.Now());
    const ProcessEntry* app = Find(table, "app");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->firstStart, Instant((cBootSeconds + 100) * cSecond));
    EXPECT_EQ(app->lastStart, app->firstStart);
    EXPECT_EQ(app->lastSeen, gClock.Now());

    // A later and an earlier instance widen the range.
    proc.Add(11, "app", 300);
    proc.Add(12, "app", 50);
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(app->firstStart, Instant((cBootSeconds + 50) * cSecond));
    EXPECT_EQ(app->lastStart, Instant((cBootSeconds + 300) * cSecond));
}

TEST_F(Table, WithoutTheBootTimeStartsAreUnknown) {
    unlink((std::string(proc.Root()) + "/stat").c_str());
    proc.Add(10, "app", 100);
    table.BeginLoop(gClock.Now());
    const ProcessEntry* app = Find(table, "app");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->firstStart, gClock.Now()) << "the refresh time, not 100 seconds after 1970";
    EXPECT_EQ(app->lastStart, gClock.Now());

    // Coming back after an absence moves the last start to the refresh.
    proc.Remove(10);
    table.BeginLoop(gClock.Now());
    Instant later = gClock.Now() + TimeInterval(5 * cMinute);
    gClock.SetNow(later);
    proc.Add(11, "app", 200);
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(app->firstStart, later - TimeInterval(5 * cMinute));
    EXPECT_EQ(app->lastStart, later);
}

TEST_F(Table, LooksUpEntriesByNameAndBaseName) {
    proc.Add(10, "kworker/0:1", 1);
    proc.Add(11, "sh", 1);
    proc.Add(12, "tool", 1);
    table.BeginLoop(gClock.Now());
    proc.Remove(12);
    table.BeginLoop(gClock.Now());
    ASSERT_EQ(table.GetProcessCount(), 3u);
    EXPECT_THROW(table.GetProcessEntry(3), NoSuchProcessEntry);

    char out[ProcessTable::cMaxProcessNameSize];
    bool first = false;
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(table.GetProcessName(i, out, first));
        EXPECT_TRUE(first);
    }
    EXPECT_FALSE(table.GetProcessName(3, out, first));

    uint32_t index = 0;
    ASSERT_TRUE(table.GetProcessIndexByName("kworker/0:1", index));
    EXPECT_EQ(MakeString(table.GetProcessEntry(index).BaseName()), "0:1");
    EXPECT_TRUE(table.GetProcessActiveByName("0:1", 3, out));
    EXPECT_STREQ(out, "kworker/0:1");
    EXPECT_FALSE(table.GetProcessActiveByName("kworker/0:1", 11, out)) << "asked by base name";
    EXPECT_FALSE(table.GetProcessActiveByName("tool", 4, out)) << "not running";
    EXPECT_TRUE(table.GetProcessByName("tool", 4, out));
    EXPECT_FALSE(table.GetProcessByName("too", 3, out));
    ASSERT_TRUE(table.GetProcessIndexByName("tool", index));
    EXPECT_FALSE(table.GetProcessActive(index));
    EXPECT_FALSE(table.GetProcessActive(99));

    EXPECT_EQ(table.HighPriorityProcessActive(), nullptr);
    EXPECT_EQ(table.TrickleProcessActive(), nullptr);
    EXPECT_FALSE(table.Trickle());
}

TEST_F(Table, EntriesThatAreNotProcessesAreSkipped) {
    RecordingLogger logger;
    table.SetMeasureLogger(&logger);
    proc.Add(10, "app", 1);
    table.BeginLoop(gClock.Now());
    logger.Take();
    // A plain file with a number for a name, and a directory whose name is no number.
    WriteWholeFile(std::string(proc.Root()) + "/77", "not a process directory");
    mkdir((std::string(proc.Root()) + "/self").c_str(), 0755);
    proc.Remove(10);
    EXPECT_TRUE(table.BeginLoop(gClock.Now()));
    EXPECT_EQ(Describe(logger.Take()), "stop app 1; ");
    EXPECT_EQ(table.GetProcessCount(), 1u);
}

// A name that only begins with a process's number is no process directory:
// it must not count that process a second time.
TEST_F(Table, NamesThatOnlyBeginWithANumberAreSkipped) {
    proc.Add(10, "app", 1);
    mkdir((std::string(proc.Root()) + "/10x").c_str(), 0755);
    table.BeginLoop(gClock.Now());
    ASSERT_NE(Find(table, "app"), nullptr);
    EXPECT_EQ(Find(table, "app")->running, 1u);
}

TEST(ConfigFlagTest, ListTests) {
    struct Row {
        const char* list;
        const char* name;
        bool flagged;
        bool flaggedIgnoringCase;
    };
    const Row rows[] = {
        {"+:firefox:", "firefox", true, true},   {"+:firefox:", "firefo", false, false},
        {"+:firefox:", "firefox2", false, false}, {"+:firefox:", "Firefox", false, true},
        {"-:firefox:", "firefox", false, false},  {"-:firefox:", "vi", true, true},
        {"firefox", "firefox", false, false},     {":firefox:", "firefox", false, false},
        {"", "firefox", false, false},            {"+:a:b:", "b", true, true},
        {"+:a:b:", "a:b", true, true},            {"+", "", false, false},
        {"-", "x", true, true},                   {"+::", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.list) + " / " + row.name);
        ConfigFlag flag;
        flag.Set(ConstData(row.list));
        EXPECT_EQ(flag.IsFlagged(ConstData(row.name)), row.flagged);
        EXPECT_EQ(flag.IsFlaggedIgnoreCase(ConstData(row.name)), row.flaggedIgnoringCase);
    }
    ConfigFlag flag;
    EXPECT_FALSE(flag.Set(ConstData(""))) << "the same as the empty start";
    EXPECT_TRUE(flag.Set(ConstData("+:a:")));
    EXPECT_FALSE(flag.Set(ConstData("+:A:"))) << "a change of case is no change";
    EXPECT_STREQ(flag.Value().CString(), "+:a:");
}

// ---- statistics -------------------------------------------------------------

constexpr char cSettings[] = "Software\\Tavrel\\VornixClient\\Settings\\Client\\";

void SetSetting(const char* name, const char* value) {
    std::string section = std::string(cSettings) + name;
    ASSERT_TRUE(SetRegString(0, section.c_str(), "value", value));
}

// The fields of a statistics file as the Python oracle decodes them.
std::string Decoded(const std::string& path) {
    auto result = testsupport::RunPython("oracles/usage_statistics.py", {path});
    EXPECT_EQ(result.exitCode, 0);
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result.output;
}

std::string Fields(uint32_t runs, int64_t first, int64_t last, int64_t seen, int64_t total) {
    std::ostringstream text;
    text << 3 << " " << runs << " " << first << " " << last << " " << seen << " " << total;
    return text.str();
}

class Statistics : public Table {
protected:
    void SetUp() override {
        Table::SetUp();
        clientFile.emplace(config / "client.ini");
        SetSetting("_ZIVClient_UsageManager_EnableAppUsage", "1");
        SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummary", "1");
        SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:app:");
        usage = data / "UsageData";
    }
    void TearDown() override { clientFile.reset(); }
    void Configure() { table.RefreshConfigurationStatistics(FileLocation(usage.c_str())); }
    std::string StatFile(const char* name) { return usage + "/" + name + ".stat"; }
    void Step(int64_t microseconds) {
        gClock.SetNow(gClock.Now() + TimeInterval(microseconds));
        table.BeginLoop(gClock.Now());
    }

    TempDir config;
    TempDir data;
    std::string usage;
    std::optional<testconfig::ClientFileOverride> clientFile;
};

// The table's own readers, which see every refresh: usage logging (the
// logger) and usage summaries (running time added refresh by refresh). The
// conflict and trickle lists stay empty on this platform.
TEST_F(Statistics, OnlyUsageLoggingOrSummariesWantEveryRefresh) {
    struct Row {
        const char* what;
        bool logger;
        const char* summaries;
        bool wanted;
    };
    const Row rows[] = {
        {"nothing", false, "0", false},
        {"a logger", true, "0", true},
        {"usage summaries", false, "1", true},
        {"both", true, "1", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingLogger logger;
        SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummary", row.summaries);
        Configure();
        table.SetMeasureLogger(row.logger ? &logger : nullptr);
        EXPECT_EQ(table.WantsEveryRefresh(), row.wanted);
        table.SetMeasureLogger(nullptr);
    }
}

TEST_F(Statistics, SettingsSwitchUsageOnAndOff) {
    Configure();
    EXPECT_TRUE(table.ServerStatisticsEnabled());
    EXPECT_TRUE(table.UsageSummariesEnabled());
    EXPECT_STREQ(table.StatisticsDirectory().FullPathName(), usage.c_str());

    SetSetting("_ZIVClient_UsageManager_EnableAppUsage", "0");
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummary", "10");
    Configure();
    EXPECT_FALSE(table.ServerStatisticsEnabled());
    EXPECT_TRUE(table.UsageSummariesEnabled()) << "only the first character counts";

    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummary", "0123456789");
    Configure();
    EXPECT_FALSE(table.UsageSummariesEnabled()) << "a value too long for its buffer is off";

    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummary", "1");
    table.RefreshConfigurationStatistics(FileLocation());
    EXPECT_FALSE(table.UsageSummariesEnabled()) << "no directory, no summaries";
}

TEST_F(Statistics, TheTenMinuteRule) {
    Configure();
    proc.Add(10, "app", 100);
    proc.Add(11, "untracked", 100);
    int64_t start = (cBootSeconds + 100) * cSecond;
    int64_t t0 = gClock.Now().Microseconds();

    table.BeginLoop(gClock.Now());
    // The start writes at once.
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, t0, 0));
    EXPECT_FALSE(PathExists(StatFile("untracked")));

    Step(4 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, t0, 0)) << "4 minutes: not written";
    Step(4 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, t0, 0)) << "8 minutes: not written";
    Step(4 * cMinute);
    int64_t t12 = gClock.Now().Microseconds();
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, t12, 12 * cMinute)) << "12 minutes: written";

    // Exactly ten minutes more is not more than ten.
    Step(5 * cMinute);
    Step(5 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, t12, 12 * cMinute));
    Step(1 * cSecond);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, gClock.Now().Microseconds(), 22 * cMinute + cSecond));
}

// Entries of one base name share one file: each write folds in the later
// entries of that base name and resets them with its own.
TEST_F(Statistics, EntriesOfOneBaseNameShareTheirFile) {
    Configure();
    proc.Add(10, "app", 100);
    proc.Add(11, "x/app", 300);
    int64_t earlier = (cBootSeconds + 100) * cSecond;
    int64_t later = (cBootSeconds + 300) * cSecond;
    int64_t t0 = gClock.Now().Microseconds();
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(Decoded(StatFile("app")), Fields(2, earlier, later, t0, 0)) << "both starts counted";

    Step(4 * cMinute);
    Step(4 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(2, earlier, later, t0, 0));
    // The first entry passes ten minutes alone; the write adds the other's.
    Step(4 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(2, earlier, later, gClock.Now().Microseconds(), 20 * cMinute));
    const ProcessEntry* first = &table.GetProcessEntry(0);
    const ProcessEntry* second = &table.GetProcessEntry(1);
    EXPECT_EQ(first->totalTime + second->totalTime, TimeInterval(4 * cMinute))
        << "reset by the write, then the second one's refresh";
}

TEST_F(Statistics, RunsCountEveryStart) {
    Configure();
    proc.Add(10, "app", 100);
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(Decoded(StatFile("app")).substr(0, 4), "3 1 ");

    Step(cMinute);
    proc.Remove(10);
    Step(cMinute);  // the stop writes
    int64_t stoppedAt = gClock.Now().Microseconds() - cMinute;
    int64_t start = (cBootSeconds + 100) * cSecond;
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, stoppedAt, cMinute));

    proc.Add(11, "app", 1200);
    Step(cMinute);
    int64_t second = (cBootSeconds + 1200) * cSecond;
    EXPECT_EQ(Decoded(StatFile("app")), Fields(2, start, second, gClock.Now().Microseconds(), cMinute));

    ApplicationUsage summary;
    ASSERT_TRUE(table.GetAppUsage(ConstData("app"), summary));
    EXPECT_EQ(summary.runs, 2u);
    EXPECT_EQ(summary.firstStart, Instant(start));
    EXPECT_EQ(summary.lastStart, Instant(second));
    EXPECT_EQ(summary.totalTime, TimeInterval(cMinute));
    EXPECT_EQ(summary.running, 1u);
}

TEST_F(Statistics, SummariesFromTheFileAloneAndBadFiles) {
    Configure();
    mkdir(usage.c_str(), 0755);
    // A file written by an earlier run, the application not running now.
    std::string file = StatFile("app");
    std::string bytes;
    auto put = [&bytes](uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
    };
    put(3, 4);
    put(7, 4);
    put(1000, 8);
    put(2000, 8);
    put(3000, 8);
    put(4000, 8);
    WriteWholeFile(file, bytes);
    ApplicationUsage summary;
    ASSERT_TRUE(table.GetAppUsage(ConstData("app"), summary));
    EXPECT_EQ(summary.runs, 7u);
    EXPECT_EQ(summary.firstStart, Instant(1000));
    EXPECT_EQ(summary.lastSeen, Instant(3000));
    EXPECT_EQ(summary.totalTime, TimeInterval(4000));
    EXPECT_EQ(summary.running, 0u);

    // A file of another version is deleted and the summary comes from memory.
    bytes[3] = 2;
    WriteWholeFile(file, bytes);
    proc.Add(10, "app", 100);
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:nothing:");
    Configure();
    table.BeginLoop(gClock.Now());
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:app:");
    WriteWholeFile(file, bytes);
    Configure();  // tracked now and running: counted and written, merging the bad file away
    EXPECT_EQ(Decoded(file), Fields(1, (cBootSeconds + 100) * cSecond, (cBootSeconds + 100) * cSecond,
                                    gClock.Now().Microseconds(), 0));

    // A file cut short is deleted when it is read.
    WriteWholeFile(file, bytes.substr(0, 20));
    ApplicationUsage fromMemory;
    EXPECT_TRUE(table.GetAppUsage(ConstData("app"), fromMemory));
    EXPECT_FALSE(PathExists(file));
    EXPECT_EQ(fromMemory.running, 1u);
}

// A file at the limits of its fields: the counts stay at their maximum
// rather than wrapping to 0 or overflowing into a negative running time.
TEST_F(Statistics, CountsInAFileAtTheirMaximumSaturate) {
    Configure();
    mkdir(usage.c_str(), 0755);
    std::string bytes;
    auto put = [&bytes](uint64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) bytes += static_cast<char>(value >> (8 * i));
    };
    put(3, 4);
    put(UINT32_MAX, 4);
    put(1000, 8);
    put(2000, 8);
    put(3000, 8);
    put(INT64_MAX, 8);
    WriteWholeFile(StatFile("app"), bytes);
    proc.Add(10, "app", 100);
    int64_t start = (cBootSeconds + 100) * cSecond;
    table.BeginLoop(gClock.Now());
    EXPECT_EQ(Decoded(StatFile("app")), Fields(UINT32_MAX, 1000, start, gClock.Now().Microseconds(), INT64_MAX));
    Step(11 * cMinute);
    EXPECT_EQ(Decoded(StatFile("app")), Fields(UINT32_MAX, 1000, start, gClock.Now().Microseconds(), INT64_MAX));
    ApplicationUsage summary;
    ASSERT_TRUE(table.GetAppUsage(ConstData("app"), summary));
    EXPECT_EQ(summary.runs, UINT32_MAX);
    EXPECT_EQ(summary.totalTime, TimeInterval(INT64_MAX));
}

// Setting the clock back does not take running time away.
TEST_F(Statistics, ARunningTimeNeverDecreasesWhenTheClockGoesBack) {
    Configure();
    proc.Add(10, "app", 100);
    int64_t start = (cBootSeconds + 100) * cSecond;
    table.BeginLoop(gClock.Now());
    Step(5 * cMinute);
    Step(-60 * cMinute);
    Step(6 * cMinute);
    ApplicationUsage summary;
    ASSERT_TRUE(table.GetAppUsage(ConstData("app"), summary));
    EXPECT_EQ(summary.totalTime, TimeInterval(11 * cMinute));
    table.SerializeStatistics();
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, gClock.Now().Microseconds(), 11 * cMinute));
}

TEST_F(Statistics, GetAppUsageGuards) {
    ApplicationUsage summary;
    EXPECT_THROW(table.GetAppUsage(ConstData("app"), summary), ausInspectorDefinedError);
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "-:nothing:");
    Configure();
    EXPECT_THROW(table.GetAppUsage(ConstData("nothing"), summary), ausNameInspectorDefinedError);
    try {
        table.GetAppUsage(ConstData("nothing"), summary);
    } catch (const ausNameInspectorDefinedError& error) {
        EXPECT_EQ(MakeString(error.GetErrorText()), "application usage summary <name> not configured for tracking");
        EXPECT_STREQ(error.what(), "ausNameInspectorDefinedError");
    }
    // Names that could leave the directory are refused without a look.
    mkdir(usage.c_str(), 0755);
    WriteWholeFile(data / "x.stat", std::string(40, '\0'));
    for (const char* bad : {"../x", "a/b", "a\\b", "..", "a..b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(table.GetAppUsage(ConstData(bad), summary));
    }
    EXPECT_TRUE(PathExists(data / "x.stat"));
    // A NUL would cut the file name short: "notes" is not a statistics file.
    WriteWholeFile(usage + "/notes", "not statistics");
    EXPECT_FALSE(table.GetAppUsage(ConstData("notes\0", 6), summary));
    EXPECT_TRUE(PathExists(usage + "/notes"));
    EXPECT_FALSE(table.GetAppUsage(ConstData(""), summary)) << "allowed, and nothing known";
    EXPECT_FALSE(table.GetAppUsage(ConstData("app"), summary));
}

TEST_F(Statistics, AChangedListDeletesTheFilesOfNamesNoLongerListed) {
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:a:b:");
    mkdir(usage.c_str(), 0755);
    for (const char* name : {"a.stat", "b.stat", "c.stat", "notes.txt"}) WriteWholeFile(usage + "/" + name, "x");
    Configure();
    EXPECT_TRUE(PathExists(StatFile("a")));
    EXPECT_TRUE(PathExists(StatFile("b")));
    EXPECT_FALSE(PathExists(StatFile("c")));
    EXPECT_TRUE(PathExists(usage + "/notes.txt"));

    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:a:");
    Configure();
    EXPECT_TRUE(PathExists(StatFile("a")));
    EXPECT_FALSE(PathExists(StatFile("b")));

    // Only the case changes: no change, so nothing is looked at (a case-
    // sensitive test of "A" would have deleted a.stat).
    WriteWholeFile(StatFile("b"), "x");
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:A:");
    Configure();
    EXPECT_TRUE(PathExists(StatFile("a")));
    EXPECT_TRUE(PathExists(StatFile("b")));
}

TEST_F(Statistics, NewlyTrackedRunningApplicationsAreWrittenAtOnce) {
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:other:");
    Configure();
    proc.Add(10, "app", 100);
    table.BeginLoop(gClock.Now());
    EXPECT_FALSE(PathExists(StatFile("app")));
    SetSetting("_ZIVClient_UsageManager_EnableAppUsageSummaryApps", "+:app:");
    Configure();
    EXPECT_EQ(Decoded(StatFile("app")).substr(0, 4), "3 1 ");
}

// The file is replaced in one rename: a failed write leaves the old file
// whole, no temporary behind, and the counters for the next write.
TEST_F(Statistics, AFailedWriteKeepsTheOldFileAndTheCounters) {
    Configure();
    proc.Add(10, "app", 100);
    table.BeginLoop(gClock.Now());
    Step(cMinute);
    std::string before = ReadWholeFile(StatFile("app"));
    ASSERT_EQ(before.size(), 40u);
    {
        FileSystemCallsOverride calls;
        calls.Calls().Rename = [](const char*, const char*) -> int {
            errno = EIO;
            return -1;
        };
        proc.Remove(10);
        Step(cMinute);  // the stop's write fails
    }
    EXPECT_EQ(ReadWholeFile(StatFile("app")), before);
    auto listing = testsupport::RunCommand("ls -A " + testsupport::ShellQuote(usage));
    EXPECT_EQ(listing.output, "app.stat\n");
    const ProcessEntry* app = Find(table, "app");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->totalTime, TimeInterval(cMinute)) << "kept for the next write";

    proc.Add(11, "app", 1200);
    Step(cMinute);
    int64_t start = (cBootSeconds + 100) * cSecond;
    EXPECT_EQ(Decoded(StatFile("app")),
              Fields(2, start, (cBootSeconds + 1200) * cSecond, gClock.Now().Microseconds(), cMinute));
}

TEST_F(Statistics, TheTableWritesRunningApplicationsWhenItGoes) {
    Configure();
    proc.Add(10, "app", 100);
    {
        ProcessTable own(proc.Root());
        own.RefreshConfigurationStatistics(FileLocation(usage.c_str()));
        own.BeginLoop(gClock.Now());
        gClock.SetNow(gClock.Now() + TimeInterval(3 * cMinute));
        own.BeginLoop(gClock.Now());
    }
    int64_t start = (cBootSeconds + 100) * cSecond;
    EXPECT_EQ(Decoded(StatFile("app")), Fields(1, start, start, gClock.Now().Microseconds(), 3 * cMinute));
}

// ---- usage events -----------------------------------------------------------

// A logger whose answers the test scripts.
class ScriptedLogger : public MeasureLogger {
public:
    bool EstablishInitialCounts(uint32_t& count, uint32_t position, ProcessCounts&, const char*, uint32_t length,
                                Instant& first, Instant& second) override {
        ++establishCalls;
        establishPosition = position;
        establishLength = length;
        count = initialCount;
        first = initialFirst;
        second = initialSecond;
        return established;
    }
    bool FindAppEvent(const char*, uint32_t, MeasureLoggerStream& stream) override {
        ++findCalls;
        flushedWhenAsked.push_back(stream.IsFlushed());
        if (eventsLeft == 0) return false;
        --eventsLeft;
        return true;
    }

    bool established = true;
    uint32_t initialCount = 0;
    Instant initialFirst;
    Instant initialSecond;
    int eventsLeft = 0;
    int establishCalls = 0;
    uint32_t establishPosition = 99;
    uint32_t establishLength = 0;
    int findCalls = 0;
    std::vector<bool> flushedWhenAsked;
};

TEST_F(Statistics, UsageEventsNeedEventsOnAndALogger) {
    MeasureLoggerStream stream;
    EXPECT_THROW(table.FindAppEvent("app", 3, stream), auInspectorDefinedError);
    Configure();
    EXPECT_THROW(table.FindAppEvent("app", 3, stream), NoInspectorContext);
    SetSetting("_ZIVClient_UsageManager_EnableAppUsage", "0");
    Configure();
    ScriptedLogger logger;
    table.SetMeasureLogger(&logger);
    EXPECT_THROW(table.FindAppEvent("app", 3, stream), auInspectorDefinedError);
}

TEST_F(Statistics, AUsageQueryFramesTheLogsEvents) {
    Configure();
    ScriptedLogger logger;
    table.SetMeasureLogger(&logger);
    proc.Add(10, "app", 100);
    proc.Add(11, "app", 100);
    proc.Add(12, "zz/app", 150);
    Instant firstRefresh(500 * cSecond);
    table.BeginLoop(firstRefresh);
    Instant refresh(900 * cSecond);
    table.BeginLoop(refresh);

    logger.initialFirst = Instant(100 * cSecond);
    logger.eventsLeft = 1;
    MeasureLoggerStream stream;
    EXPECT_TRUE(table.FindAppEvent("app", 3, stream));
    EXPECT_EQ(logger.RewindTime(), firstRefresh) << "the rewind time was still 0";
    EXPECT_TRUE(stream.IsStarted());
    EXPECT_EQ(logger.establishCalls, 1);
    EXPECT_EQ(logger.establishPosition, 0u);
    EXPECT_EQ(logger.establishLength, 3u);
    EXPECT_TRUE(stream.HasInitialCounts());
    EXPECT_EQ(stream.EndTime(), refresh);
    // The running instances of the base name became the initial counts.
    uint32_t identities = 0;
    uint32_t instances = 0;
    for (ProcessIdentity* identity = stream.Counts().First(); identity; identity = identity->next) {
        ++identities;
        instances += identity->count;
    }
    EXPECT_EQ(identities, 2u);
    EXPECT_EQ(instances, 3u);
    EXPECT_EQ(stream.QueuedTime(), firstRefresh) << "an earlier first time is raised to the base time";
    EXPECT_EQ(stream.QueuedType(), LogMeasureEventType::AppStart);

    // No more events: the stream is flushed at the refresh time and asked once more.
    EXPECT_FALSE(table.FindAppEvent("app", 3, stream));
    EXPECT_TRUE(stream.IsFlushed());
    EXPECT_EQ(stream.QueuedType(), LogMeasureEventType::AppEnd);
    EXPECT_EQ(stream.QueuedTime(), refresh);
    EXPECT_EQ(logger.flushedWhenAsked, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(table.FindAppEvent("app", 3, stream));
    EXPECT_EQ(logger.findCalls, 4) << "flushed once only";
    EXPECT_EQ(logger.establishCalls, 1);
}

TEST_F(Statistics, AFailedStartGivesAnEmptyRange) {
    Configure();
    ScriptedLogger logger;
    logger.SetRewindTime(Instant(10 * cSecond));
    table.SetMeasureLogger(&logger);
    table.BeginLoop(Instant(500 * cSecond));
    logger.established = false;
    logger.initialCount = 64;
    logger.initialFirst = Instant(20 * cSecond);
    logger.initialSecond = Instant(30 * cSecond);
    logger.eventsLeft = 1;
    MeasureLoggerStream stream;
    EXPECT_TRUE(table.FindAppEvent("app", 3, stream));
    EXPECT_EQ(stream.Position(), 64u);
    EXPECT_EQ(stream.StartTime(), Instant(20 * cSecond));
    EXPECT_EQ(stream.EndTime(), Instant(30 * cSecond));
    EXPECT_TRUE(stream.RangeStartPending());
    EXPECT_TRUE(stream.RangeEndPending());
    EXPECT_FALSE(stream.HasInitialCounts());
    EXPECT_EQ(logger.RewindTime(), Instant(10 * cSecond)) << "a rewind time once set stays";
}

// ---- the real process file system -------------------------------------------

// Runs copies of a program under a name of the test's own, so that no other
// process on the computer shares it.
class Programs {
public:
    Programs() {
        m_name = "zivpt" + std::to_string(getpid());
        m_path = m_dir / m_name;
        testsupport::RunCommand("cp /bin/sleep " + testsupport::ShellQuote(m_path));
    }
    ~Programs() {
        for (pid_t pid : m_children) Stop(pid);
    }
    const std::string& Name() const { return m_name; }
    pid_t Start() {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>(m_path.c_str()), const_cast<char*>("60"), nullptr};
        EXPECT_EQ(posix_spawn(&pid, m_path.c_str(), nullptr, nullptr, argv, environ), 0);
        m_children.push_back(pid);
        return pid;
    }
    void Stop(pid_t pid) {
        if (kill(pid, SIGKILL) != 0) return;
        int status = 0;
        waitpid(pid, &status, 0);
    }

private:
    TempDir m_dir;
    std::string m_name;
    std::string m_path;
    std::vector<pid_t> m_children;
};

TEST(RealProcesses, SpawnedProgramsStartAndStop) {
    Programs programs;
    ProcessTable table;
    RecordingLogger logger;
    table.SetMeasureLogger(&logger);
    table.BeginLoop(Instant::Now());
    const ProcessEntry* self = nullptr;
    char name[ProcessTable::cMaxProcessNameSize];
    ASSERT_TRUE(ProcessIdToName(static_cast<uint32_t>(getpid()), name, sizeof name));
    EXPECT_EQ(std::string(name) + "\n", ReadWholeFile("/proc/self/comm"));
    self = Find(table, name);
    ASSERT_NE(self, nullptr);
    EXPECT_GE(self->running, 1u);
    EXPECT_FALSE(ProcessIdToName(static_cast<uint32_t>(getpid()), name, 3)) << "does not fit";
    EXPECT_FALSE(ProcessIdToPath(static_cast<uint32_t>(getpid()), name, sizeof name));

    pid_t first = programs.Start();
    programs.Start();
    logger.Take();
    EXPECT_TRUE(table.BeginLoop(Instant::Now()));
    const ProcessEntry* entry = Find(table, programs.Name().c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->running, 2u);
    std::vector<AppEvent> starts;
    for (const AppEvent& e : logger.Take()) {
        if (e.name == programs.Name()) starts.push_back(e);
    }
    EXPECT_EQ(Describe(starts), "start " + programs.Name() + " 0; start " + programs.Name() + " 1; ");
    EXPECT_LE(entry->firstStart, Instant::Now());
    EXPECT_GT(entry->firstStart.WholeSeconds(), Instant::Now().WholeSeconds() - 60);

    programs.Stop(first);
    table.BeginLoop(Instant::Now());
    std::vector<AppEvent> stops;
    for (const AppEvent& e : logger.Take()) {
        if (e.name == programs.Name()) stops.push_back(e);
    }
    EXPECT_EQ(Describe(stops), "stop " + programs.Name() + " 2; ");
    EXPECT_EQ(entry->running, 1u);
}

}  // namespace
