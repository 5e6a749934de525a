// ProcessTable: the agent's picture of the programs running on the computer,
// one entry per distinct process name seen since the agent started. A refresh
// lists the processes of the process file system, counts the instances of
// each name, reports starts and stops to the attached measure logger, and
// keeps usage statistics (runs, first and last start, last time seen, total
// running time) for the applications the settings name, in one 40-byte file
// per application ("<name>.stat") that survives restarts.
//
// A refresh reads only what may have changed since the one before (a new
// process, one gone, a name set again); see KnownProcesses.
//
// One process-wide table (TheProcessTable); it takes no lock and is used by
// the main thread only. Tests make tables of their own over a process tree
// and a clock they choose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The inspector errors below derive from the engine interface's own
// (InspectorDefinedError, NoInspectorContext): a header that stands apart
// from the layers, so the usage inspectors' answers need no evaluation code.
#include "engine/EngineInterface.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/containers/ExtensibleArray.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/time/Instant.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"
#include "runtime/control/CpuBudget.h"
#include "runtime/processes/KnownProcesses.h"

class MeasureLogger;
class MeasureLoggerStream;

// GetProcessEntry with an index at or past the end.
ZIV_EXCEPTION_CLASS(NoSuchProcessEntry, DebuggableException);

// The usage-event inspectors were asked while usage events are off.
class auInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData GetErrorText() const noexcept override { return ConstData("application usage inspector is disabled"); }
    ZIV_EXCEPTION_NAME(auInspectorDefinedError)
};

// The usage-summary inspectors were asked while usage summaries are off.
class ausInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData GetErrorText() const noexcept override {
        return ConstData("application usage summary inspector is disabled");
    }
    ZIV_EXCEPTION_NAME(ausInspectorDefinedError)
};

// A usage summary of an application the list does not track. The text holds
// the characters "<name>" as they stand.
class ausNameInspectorDefinedError : public InspectorDefinedError {
public:
    ConstData GetErrorText() const noexcept override {
        return ConstData("application usage summary <name> not configured for tracking");
    }
    ZIV_EXCEPTION_NAME(ausNameInspectorDefinedError)
};

// A name list of the settings: '+' (only the listed names are flagged) or
// '-' (every name but the listed ones), then the names, each with ':' before
// and after ("+:name1:name2:"). A value that is empty or starts with neither
// sign flags nothing.
class ConfigFlag {
public:
    // False when value equals the stored value ignoring ASCII case; otherwise
    // stores it and returns true.
    bool Set(const ConstData& value);
    // The list test; names compared byte for byte, or ignoring ASCII case.
    bool IsFlagged(const ConstData& name) const;
    bool IsFlaggedIgnoreCase(const ConstData& name) const;

    const Stringy& Value() const { return m_value; }

    // Usage summaries on.
    bool m_enabled = false;

private:
    bool Flags(const ConstData& name, bool ignoreCase) const;

    Stringy m_value;
};

// One distinct process name and what the table knows of it.
struct ProcessEntry {
    ProcessEntry(const char* processName, const Instant& start, const Instant& time);
    ProcessEntry(const ProcessEntry&) = delete;
    ProcessEntry& operator=(const ProcessEntry&) = delete;

    // The part of name after its last '/' or '\' (all of it without either).
    ConstData BaseName() const { return baseName; }

    Stringy name;
    // Always empty on this platform; kept while a measure logger is attached.
    Stringy versionText;
    // Modification time of a file of that name (0 when it cannot be read);
    // kept while a measure logger is attached.
    Instant fileTime;
    // Instances at the last refresh, and counted in the refresh under way.
    uint32_t running = 0;
    uint32_t seen = 0;
    // A view into name.
    ConstData baseName;
    // The application list names the base name.
    bool tracked = false;
    // Usage since the statistics were last written.
    uint32_t runs = 0;
    Instant firstStart;
    Instant lastStart;
    Instant lastSeen;
    TimeInterval totalTime;
};

// A process whose presence makes the evaluation trickle.
struct TrickleProcessEntry {
    void SetProcessActive() { active = true; }
    void SetProcessInActive() {
        active = false;
        activeName = Stringy();
    }

    Stringy name;
    Stringy activeName;
    bool active = false;
};

// The usage summary of one application.
struct ApplicationUsage {
    uint32_t runs = 0;
    Instant firstStart = Instant::Latest();
    Instant lastStart;
    Instant lastSeen;
    TimeInterval totalTime;
    uint32_t running = 0;
};

class ProcessTable {
public:
    // The first start of an entry that has none.
    static constexpr Instant cNoFirstStart = Instant::Latest();
    // Names of this length or longer are not kept; buffers that receive a
    // name from the table need this much room.
    static constexpr uint32_t cMaxProcessNameSize = 1024;
    // A running tracked application's statistics are written once its
    // running time since the last write passes this (more than 10 minutes).
    static constexpr TimeInterval cStatisticsWriteInterval = TimeInterval::Seconds(600);
    // The statistics file: its name's extension, version and length.
    static constexpr char cStatisticsExtension[] = ".stat";
    static constexpr uint32_t cStatisticsVersion = 3;
    static constexpr uint32_t cStatisticsFileSize = 40;

    // The process-wide table, built on first use.
    static ProcessTable& TheProcessTable();

    // An empty table over procRoot whose refreshes read the time from the
    // process's clock (Instant::Now, whole seconds). A refresh reads again
    // only the processes that may have changed since the one before; with
    // cFullWalk it reads every record in full (the same table, at a cost
    // that grows with every process of the computer).
    explicit ProcessTable(const char* procRoot = "/proc",
                          KnownProcesses::Reading reading = KnownProcesses::Reading::cByDifference);
    // With usage summaries on, writes the statistics of every tracked entry
    // that runs.
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // One refresh at the time now (the server's date as the agent sees it):
    // lists the processes, reports starts and stops, updates the statistics,
    // pacing itself with budget.Balance(0) after every process. True when the
    // table changed. Throws std::bad_alloc only.
    bool BeginLoop(const Instant& now, CpuBudget& budget);
    bool BeginLoop(const Instant& now);

    // The time of the latest refresh (what the measure logger was last
    // given); zero before the first.
    Instant SamplingTime() const { return m_refreshTime; }

    uint32_t GetProcessCount() const { return m_entries.GetLength(); }
    // NoSuchProcessEntry when index >= GetProcessCount().
    const ProcessEntry& GetProcessEntry(uint32_t index) const;
    // The first entry whose name equals name exactly.
    bool GetProcessIndexByName(const char* name, uint32_t& index) const;
    // False when index is past the end; else copies the entry's name into out
    // (room for cMaxProcessNameSize bytes) and sets first when the entry is
    // the first of that name.
    bool GetProcessName(uint32_t index, char* out, bool& first) const;
    // The entry exists and runs.
    bool GetProcessActive(uint32_t index) const;
    // The first running entry whose base name is the length bytes at name;
    // copies its whole name into out (room for cMaxProcessNameSize bytes).
    bool GetProcessActiveByName(const char* name, uint32_t length, char* out) const;
    // The same, running or not.
    bool GetProcessByName(const char* name, uint32_t length, char* out) const;
    // Incremented whenever the table's content changes.
    uint32_t GetGeneration() const { return m_generation; }

    // Something reads every refresh as it happens, beside the questions asked
    // of the table afterwards: the measure logger (a usage record per start
    // and stop, stamped with the refresh's time), usage summaries (running
    // time added refresh by refresh) or a conflict or trickle list (pausing
    // and trickling follow them). Without any of these a refresh may wait
    // until the table is asked something, with the same answers.
    bool WantsEveryRefresh() const {
        return m_logger || m_applications.m_enabled || !m_conflictTable.empty() || !m_trickleTable.empty();
    }

    // Attaches (or with null detaches) the measure logger. Attaching while
    // none is attached makes every entry count as not running and forgets its
    // file time, so the next refresh reports every running process as started.
    void SetMeasureLogger(MeasureLogger* logger);
    MeasureLogger* GetMeasureLogger() const { return m_logger; }

    // A running process of the conflict table, or null.
    const char* HighPriorityProcessActive() const;
    // The last trickle entry found running, or null; updates the entries.
    const char* TrickleProcessActive();
    bool Trickle() const;
    // The two tables stay empty on this platform.
    void RefreshConflictTable() {}
    void RefreshTrickleConflictTable() {}

    // Re-reads the usage settings; directory holds the statistics files.
    void RefreshConfigurationStatistics(const FileLocation& directory);
    bool ServerStatisticsEnabled() const { return m_serverStatisticsEnabled; }
    bool UsageSummariesEnabled() const { return m_applications.m_enabled; }
    const FileLocation& StatisticsDirectory() const { return m_statisticsDirectory; }

    // Writes the statistics of every tracked entry that runs.
    void SerializeStatistics();

    // The usage summary of one application from memory and its file; true
    // when either had data. ausInspectorDefinedError while summaries are off,
    // ausNameInspectorDefinedError for a name the list does not flag; false
    // without reading anything for a name holding '/', '\' or "..".
    bool GetAppUsage(const ConstData& name, ApplicationUsage& usage);
    bool GetAppUsage(const ConstData& name, uint32_t& runs, Instant& firstStart, Instant& lastStart,
                     Instant& lastSeen, TimeInterval& totalTime, uint32_t& running);

    // The next usage event of one application from the measure logger;
    // auInspectorDefinedError while usage events are off, NoInspectorContext
    // without a logger.
    bool FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream);

    // The location of an application's statistics file in the statistics
    // directory; the empty location while there is none.
    FileLocation StatisticsFileLocation(const ConstData& baseName) const;

private:
    bool RefreshTable(CpuBudget& budget);
    void EnumProcs(CpuBudget& budget, const Instant& time);
    void AddEntry(const char* name, const Instant& start, const Instant& time);
    void RefreshFileTime(ProcessEntry& entry) const;
    void UpdateStatistics(uint32_t index, const TimeInterval& elapsed, const Instant& clock);
    void ReportChanges(ProcessEntry& entry);

    // Entry index and the later entries of the same base name, folded.
    ApplicationUsage Summarize(uint32_t index) const;
    void ProcessEntrySerialize(uint32_t index);
    // Merges (or, without merge, replaces) usage with the application's
    // file; sets merge when the file had data. A damaged file is deleted.
    void AddSerializedStatistics(const ConstData& baseName, ApplicationUsage& usage, bool& merge) const;
    bool WriteStatistics(const ConstData& baseName, const ApplicationUsage& usage) const;
    void DeleteUnlistedStatistics();

    // Looks names up as views, so that a look-up copies no name.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    std::string m_procRoot;
    KnownProcesses m_known;

    Instant m_refreshTime;
    Instant m_firstRefreshTime;
    uint32_t m_generation = 0;
    MeasureLogger* m_logger = nullptr;
    ExtensibleArray<ProcessEntry, 32> m_entries;
    // The index of the entry of each name (names are distinct, entries are
    // never removed), so that a refresh does not search the table once per
    // process.
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> m_indexOfName;
    ConfigFlag m_applications;
    bool m_serverStatisticsEnabled = false;
    std::vector<Stringy> m_conflictTable;
    std::vector<TrickleProcessEntry> m_trickleTable;
    FileLocation m_statisticsDirectory;
    Instant m_lastRefresh;
    bool m_lastRefreshSet = false;
};

// The short command name of a process of this computer; false when it cannot
// be read, is empty, or needs size bytes or more.
bool ProcessIdToName(uint32_t pid, char* out, uint32_t size);
// Always false on this platform: the process file system gives no path.
bool ProcessIdToPath(uint32_t pid, char* out, uint32_t size);
