#include "runtime/processes/ProcessTable.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/bytes/Ascii.h"
#include "foundation/bytes/AsciiNumeral.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/containers/ScopeExit.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/files/DirectoryStream.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileLoop.h"
#include "runtime/files/FileReader.h"
#include "runtime/files/FileReadingPath.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/unix/UnixProcessRecord.h"
#include "runtime/processes/MeasureLogger.h"
#include "runtime/processes/MeasureLoggerStream.h"

namespace {

// A usage switch is on when its value begins with "1"; a missing value, or
// one too long for its row, is off.
bool SwitchIsOn(ClientSettingId id) {
    Stringy value;
    return ReadTextSetting(id, value) && value.GetLength() > 0 && value.CString()[0] == '1';
}

ConstData BaseNameOf(const Stringy& name) {
    ConstData text = name.AsConstData();
    uint32_t start = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
        if (text[i] == '/' || text[i] == '\\') start = i + 1;
    }
    return text.From(start);
}

// A name that could reach outside the statistics directory, or (with a NUL)
// name another file than its own.
bool IsBadName(const ConstData& name) {
    for (uint32_t i = 0; i < name.Length(); ++i) {
        if (name[i] == '/' || name[i] == '\\' || name[i] == '\0') return true;
        if (name[i] == '.' && i + 1 < name.Length() && name[i + 1] == '.') return true;
    }
    return false;
}

void CopyName(const Stringy& name, char* out) { std::memcpy(out, name.CString(), name.GetLength() + 1); }

// A decimal directory name of the process file system; 0 for any other name
// (the strict reader, so "12x" does not stand for the process 12).
uint32_t ProcessNumber(const char* name) { return ReadStrictDecimal32(ConstData(name)).value_or(0); }

// Counts that reach their field's maximum stay there: a run counter that
// wrapped to 0, or a running time that overflowed into a negative one, would
// report less use than there was.
uint32_t SaturatedSum(uint32_t a, uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

TimeInterval SaturatedSum(TimeInterval a, TimeInterval b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a.Microseconds(), b.Microseconds(), &sum)) return TimeInterval(sum);
    return TimeInterval(b.Microseconds() < 0 ? INT64_MIN : INT64_MAX);
}

void Fold(ApplicationUsage& into, const ProcessEntry& entry) {
    into.runs = SaturatedSum(into.runs, entry.runs);
    into.totalTime = SaturatedSum(into.totalTime, entry.totalTime);
    into.firstStart = std::min(into.firstStart, entry.firstStart);
    into.lastStart = std::max(into.lastStart, entry.lastStart);
    into.lastSeen = std::max(into.lastSeen, entry.lastSeen);
    into.running += entry.running;
}

ApplicationUsage UsageOf(const ProcessEntry& entry) {
    ApplicationUsage usage;
    usage.runs = entry.runs;
    usage.firstStart = entry.firstStart;
    usage.lastStart = entry.lastStart;
    usage.lastSeen = entry.lastSeen;
    usage.totalTime = entry.totalTime;
    usage.running = entry.running;
    return usage;
}

void DeleteDamagedStatistics(FileReadingPath& path, const FileLocation& location) {
    try {
        path.Close();
        ForceNonexistence(location);
    } catch (const FileIOError&) {
        // The damaged file stays; the next read meets it and tries again.
    }
}

void ResetCounters(ProcessEntry& entry) {
    entry.runs = 0;
    entry.firstStart = ProcessTable::cNoFirstStart;
    entry.lastStart = Instant();
    entry.lastSeen = Instant();
    entry.totalTime = TimeInterval();
}

}  // namespace

// ---- ConfigFlag --------------------------------------------------------------

bool ConfigFlag::Set(const ConstData& value) {
    if (Ascii::EqualIgnoringCase(m_value.AsConstData(), value)) return false;
    m_value = Stringy(value);
    return true;
}

bool ConfigFlag::IsFlagged(const ConstData& name) const { return Flags(name, false); }

bool ConfigFlag::IsFlaggedIgnoreCase(const ConstData& name) const { return Flags(name, true); }

bool ConfigFlag::Flags(const ConstData& name, bool ignoreCase) const {
    ConstData value = m_value.AsConstData();
    uint32_t length = value.Length();
    if (length == 0 || (value[0] != '+' && value[0] != '-')) return false;
    bool listed = false;
    uint32_t n = name.Length();
    if (n + 1 < length) {
        for (uint32_t i = 1; i + n + 1 < length && !listed; ++i) {
            if (value[i] != ':' || value[i + n + 1] != ':') continue;
            ConstData candidate = value.Sub(i + 1, i + 1 + n);
            listed = ignoreCase ? Ascii::EqualIgnoringCase(candidate, name) : candidate == name;
        }
    }
    return listed ? value[0] == '+' : value[0] == '-';
}

// ---- ProcessEntry ------------------------------------------------------------

ProcessEntry::ProcessEntry(const char* processName, const Instant& start, const Instant& time)
    : name(processName), baseName(BaseNameOf(name)) {
    lastSeen = time;
    firstStart = start == Instant() ? time : start;
    lastStart = firstStart;
}

// ---- ProcessTable ------------------------------------------------------------

ProcessTable& ProcessTable::TheProcessTable() {
    static ProcessWide<ProcessTable> table;
    return *table;
}

ProcessTable::ProcessTable(const char* procRoot, KnownProcesses::Reading reading)
    : m_procRoot(procRoot), m_known(procRoot, reading) {}

ProcessTable::~ProcessTable() {
    if (m_applications.m_enabled) SerializeStatistics();
}

bool ProcessTable::BeginLoop(const Instant& now) {
    CpuBudget noPacing;
    return BeginLoop(now, noPacing);
}

bool ProcessTable::BeginLoop(const Instant& now, CpuBudget& budget) {
    if (m_firstRefreshTime == Instant()) m_firstRefreshTime = now;
    m_refreshTime = now;
    bool changed = RefreshTable(budget);
    if (m_logger) m_logger->SampleTimeStamp(m_refreshTime);
    return changed;
}

bool ProcessTable::RefreshTable(CpuBudget& budget) {
    Instant clock = Instant::Now();
    if (!m_lastRefreshSet) {
        m_lastRefresh = clock;
        m_lastRefreshSet = true;
    }
    // A clock set back gives no negative running time: the time the clock
    // went back counts as none.
    TimeInterval elapsed = std::max(clock - m_lastRefresh, TimeInterval());
    m_lastRefresh = clock;

    uint32_t countBefore = GetProcessCount();
    for (uint32_t i = 0; i < countBefore; ++i) m_entries[i].seen = 0;

    EnumProcs(budget, clock);
    if (GetProcessCount() == 0) return false;

    bool changed = false;
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        if (m_applications.m_enabled) UpdateStatistics(i, elapsed, clock);
        ProcessEntry& entry = m_entries[i];
        if (entry.seen == entry.running) continue;
        ReportChanges(entry);
        entry.running = entry.seen;
        ++m_generation;
        changed = true;
    }
    if (GetProcessCount() > countBefore) {
        ++m_generation;
        changed = true;
    }
    return changed;
}

void ProcessTable::ReportChanges(ProcessEntry& entry) {
    if (!m_logger) return;
    // The log's name field takes the entry's version text and its path the
    // entry's name.
    ConstData name = entry.versionText.AsConstData();
    ConstData path = entry.name.AsConstData();
    // Each event passes the number of instances there were before it.
    for (uint32_t count = entry.running; count > entry.seen; --count) {
        m_logger->RecordEventApp(LogMeasureEventType::AppEnd, m_refreshTime, count, name, path, entry.fileTime);
    }
    for (uint32_t count = entry.running; count < entry.seen; ++count) {
        m_logger->RecordEventApp(LogMeasureEventType::AppStart, m_refreshTime, count, name, path, entry.fileTime);
    }
}

void ProcessTable::EnumProcs(CpuBudget& budget, const Instant& time) {
    DirectoryStream directory(m_procRoot.c_str());
    if (!directory.IsOpen()) return;
    int64_t bootSeconds = UnixPlatform::KernelBootSeconds(m_procRoot.c_str());
    m_known.BeginRefresh();
    // The processes not listed any more are forgotten, also when a refresh
    // ends early (std::bad_alloc).
    ScopeExit forgetGone([&] { m_known.EndRefresh(); });
    while (const struct dirent* item = directory.Next()) {
        uint32_t pid = ProcessNumber(item->d_name);
        if (pid == 0) continue;
        // A process that ended since the listing has no record any more, and
        // an entry that is no process directory has none either.
        UnixPlatform::ProcessRecord record;
        if (!m_known.Record(pid, bootSeconds, record)) continue;
        if (record.name[0] == '\0') continue;
        // Without the boot time the record's start is only an offset from an
        // unknown moment: the start counts as unknown.
        AddEntry(record.name, bootSeconds > 0 ? record.start : Instant(), time);
        budget.Balance(0);
    }
}

void ProcessTable::RefreshFileTime(ProcessEntry& entry) const {
    // The program file is looked for by the short name itself, which the
    // process file system gives without a directory.
    FileItem item;
    Instant fileTime = item.TryToGet(FileLocation(entry.name.CString())) ? item.ModificationTime() : Instant();
    if (fileTime == entry.fileTime) return;
    entry.fileTime = fileTime;
    entry.versionText = Stringy();
}

void ProcessTable::AddEntry(const char* name, const Instant& start, const Instant& time) {
    if (!name || !*name || std::strlen(name) >= cMaxProcessNameSize) return;
    uint32_t index = 0;
    if (GetProcessIndexByName(name, index)) {
        ProcessEntry& entry = m_entries[index];
        bool comesBack = entry.running == 0 && entry.seen == 0;
        if (comesBack && start == Instant()) entry.lastStart = std::max(entry.lastStart, time);
        if (comesBack && m_logger) RefreshFileTime(entry);
        if (start != Instant()) {
            entry.firstStart = std::min(entry.firstStart, start);
            entry.lastStart = std::max(entry.lastStart, start);
        }
        ++entry.seen;
        entry.lastSeen = time;
        return;
    }
    ProcessEntry& entry = m_entries.Emplace(name, start, time);
    // An entry the index does not know would be added a second time.
    ScopeExit releaseEntry([&] { m_entries.Release(1); });
    m_indexOfName.emplace(name, GetProcessCount() - 1);
    releaseEntry.Release();
    entry.seen = 1;
    if (m_logger) RefreshFileTime(entry);
    entry.tracked = m_applications.IsFlagged(entry.BaseName());
}

void ProcessTable::UpdateStatistics(uint32_t index, const TimeInterval& elapsed, const Instant& clock) {
    ProcessEntry& entry = m_entries[index];
    if (!entry.tracked) return;
    if (entry.seen > 0 && entry.running == 0) {
        entry.runs = SaturatedSum(entry.runs, 1);
        ProcessEntrySerialize(index);
    } else if (entry.seen > 0) {
        entry.totalTime = SaturatedSum(entry.totalTime, elapsed);
        if (entry.totalTime > cStatisticsWriteInterval) ProcessEntrySerialize(index);
    } else if (entry.running > 0) {
        ProcessEntrySerialize(index);
    }
    if (entry.seen > 0) entry.lastSeen = clock;
}

ApplicationUsage ProcessTable::Summarize(uint32_t index) const {
    const ProcessEntry& entry = m_entries[index];
    ApplicationUsage usage = UsageOf(entry);
    for (uint32_t i = index + 1; i < GetProcessCount(); ++i) {
        if (m_entries[i].BaseName() == entry.BaseName()) Fold(usage, m_entries[i]);
    }
    return usage;
}

void ProcessTable::ProcessEntrySerialize(uint32_t index) {
    ApplicationUsage usage = Summarize(index);
    ConstData baseName = m_entries[index].BaseName();
    bool merge = true;
    AddSerializedStatistics(baseName, usage, merge);
    if (!WriteStatistics(baseName, usage)) return;
    for (uint32_t i = index; i < GetProcessCount(); ++i) {
        if (i == index || m_entries[i].BaseName() == baseName) ResetCounters(m_entries[i]);
    }
}

FileLocation ProcessTable::StatisticsFileLocation(const ConstData& baseName) const {
    if (m_statisticsDirectory.IsEmpty()) return FileLocation();
    std::string name = MakeString(baseName) + cStatisticsExtension;
    return FileLocation(m_statisticsDirectory, name.c_str());
}

void ProcessTable::AddSerializedStatistics(const ConstData& baseName, ApplicationUsage& usage, bool& merge) const {
    if (m_statisticsDirectory.IsEmpty()) return;
    FileLocation location = StatisticsFileLocation(baseName);

    FileReadingPath path;
    try {
        path.OpenExisting(location);
    } catch (const FileIOError&) {
        return;
    }
    byte bytes[cStatisticsFileSize];
    try {
        FileReader reader(path, 0);
        reader >> Data(bytes, sizeof bytes);
    } catch (const FileIOError&) {
        // A file that cannot be read whole is of no use; it goes.
        DeleteDamagedStatistics(path, location);
        return;
    }

    uint32_t version = 0;
    uint32_t runs = 0;
    int64_t firstStart = 0;
    int64_t lastStart = 0;
    int64_t lastSeen = 0;
    int64_t totalTime = 0;
    ConstData rest(bytes, sizeof bytes);
    rest = rest >> BigEndian<4>(version);
    rest = rest >> BigEndian<4>(runs);
    rest = rest >> BigEndian<8>(firstStart);
    rest = rest >> BigEndian<8>(lastStart);
    rest = rest >> BigEndian<8>(lastSeen);
    rest = rest >> BigEndian<8>(totalTime);
    if (version != cStatisticsVersion) {
        DeleteDamagedStatistics(path, location);
        return;
    }

    if (merge) {
        usage.runs = SaturatedSum(usage.runs, runs);
        usage.firstStart = std::min(usage.firstStart, Instant(firstStart));
        if (usage.lastStart == Instant()) usage.lastStart = Instant(lastStart);
        if (usage.lastSeen == Instant()) usage.lastSeen = Instant(lastSeen);
        usage.totalTime = SaturatedSum(usage.totalTime, TimeInterval(totalTime));
    } else {
        usage.runs = runs;
        usage.firstStart = Instant(firstStart);
        usage.lastStart = Instant(lastStart);
        usage.lastSeen = Instant(lastSeen);
        usage.totalTime = TimeInterval(totalTime);
        usage.running = 0;
    }
    merge = true;
}

bool ProcessTable::WriteStatistics(const ConstData& baseName, const ApplicationUsage& usage) const {
    if (m_statisticsDirectory.IsEmpty()) return false;
    uint32_t version = cStatisticsVersion;
    int64_t firstStart = usage.firstStart.Microseconds();
    int64_t lastStart = usage.lastStart.Microseconds();
    int64_t lastSeen = usage.lastSeen.Microseconds();
    int64_t totalTime = usage.totalTime.Microseconds();
    byte bytes[cStatisticsFileSize];
    Data rest(bytes, sizeof bytes);
    rest = rest << BigEndian<4>(version);
    rest = rest << BigEndian<4>(usage.runs);
    rest = rest << BigEndian<8>(firstStart);
    rest = rest << BigEndian<8>(lastStart);
    rest = rest << BigEndian<8>(lastSeen);
    rest = rest << BigEndian<8>(totalTime);

    try {
        ForceDirectoryExistence(m_statisticsDirectory);
        // The file is replaced whole, so a crash leaves the old statistics
        // or the new ones, never a file cut short.
        FileReplacement replacement;
        replacement.BeginBeside(StatisticsFileLocation(baseName), m_statisticsDirectory);
        replacement << ConstData(bytes, sizeof bytes);
        replacement.Commit();
    } catch (const FileIOError&) {
        return false;
    }
    return true;
}

void ProcessTable::SerializeStatistics() {
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        if (m_entries[i].tracked && m_entries[i].running > 0) ProcessEntrySerialize(i);
    }
}

void ProcessTable::RefreshConfigurationStatistics(const FileLocation& directory) {
    m_serverStatisticsEnabled = SwitchIsOn(ClientSettingId::UsageEnableAppUsage);
    m_applications.m_enabled = false;
    if (directory.IsEmpty() || !SwitchIsOn(ClientSettingId::UsageEnableAppUsageSummary)) return;
    m_applications.m_enabled = true;

    // A list too long for its row reads as no list.
    Stringy list;
    ReadTextSetting(ClientSettingId::UsageEnableAppUsageSummaryApps, list);
    if (!m_applications.Set(list.AsConstData())) return;

    m_statisticsDirectory = directory;
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        ProcessEntry& entry = m_entries[i];
        bool wasTracked = entry.tracked;
        entry.tracked = m_applications.IsFlagged(entry.BaseName());
        if (wasTracked || !entry.tracked || entry.running == 0) continue;
        entry.runs = SaturatedSum(entry.runs, 1);
        ProcessEntrySerialize(i);
    }
    DeleteUnlistedStatistics();
}

void ProcessTable::DeleteUnlistedStatistics() {
    static constexpr uint32_t cExtensionLength = sizeof cStatisticsExtension - 1;
    static constexpr char cPattern[] = "*.stat";
    FileLoop loop;
    for (loop.WildcardStart(m_statisticsDirectory, cPattern); loop.Unfinished(); ++loop) {
        ConstData name(loop.Item().Name());
        if (name.Length() < cExtensionLength) continue;
        if (m_applications.IsFlagged(name.Sub(0, name.Length() - cExtensionLength))) continue;
        try {
            DeleteFile(loop.Current());
        } catch (const FileIOError&) {
            // The file stays; the next refresh of the list tries again.
        }
    }
}

const ProcessEntry& ProcessTable::GetProcessEntry(uint32_t index) const {
    if (index >= GetProcessCount()) throw NoSuchProcessEntry();
    return m_entries[index];
}

bool ProcessTable::GetProcessIndexByName(const char* name, uint32_t& index) const {
    if (!name) return false;
    auto found = m_indexOfName.find(std::string_view(name));
    if (found == m_indexOfName.end()) return false;
    index = found->second;
    return true;
}

bool ProcessTable::GetProcessName(uint32_t index, char* out, bool& first) const {
    if (index >= GetProcessCount() || !out) return false;
    const ProcessEntry& entry = m_entries[index];
    CopyName(entry.name, out);
    uint32_t firstIndex = 0;
    first = GetProcessIndexByName(entry.name.CString(), firstIndex) && firstIndex == index;
    return true;
}

bool ProcessTable::GetProcessActive(uint32_t index) const {
    return index < GetProcessCount() && m_entries[index].running > 0;
}

bool ProcessTable::GetProcessActiveByName(const char* name, uint32_t length, char* out) const {
    ConstData wanted(name, length);
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        const ProcessEntry& entry = m_entries[i];
        if (entry.running == 0 || entry.BaseName() != wanted) continue;
        if (out) CopyName(entry.name, out);
        return true;
    }
    return false;
}

bool ProcessTable::GetProcessByName(const char* name, uint32_t length, char* out) const {
    ConstData wanted(name, length);
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        const ProcessEntry& entry = m_entries[i];
        if (entry.BaseName() != wanted) continue;
        if (out) CopyName(entry.name, out);
        return true;
    }
    return false;
}

void ProcessTable::SetMeasureLogger(MeasureLogger* logger) {
    if (logger && !m_logger) {
        for (uint32_t i = 0; i < GetProcessCount(); ++i) {
            m_entries[i].running = 0;
            m_entries[i].fileTime = Instant();
        }
    }
    m_logger = logger;
}

const char* ProcessTable::HighPriorityProcessActive() const {
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        const ProcessEntry& entry = m_entries[i];
        if (entry.running == 0) continue;
        for (const Stringy& conflict : m_conflictTable) {
            if (conflict.AsConstData() == entry.BaseName()) return conflict.CString();
        }
    }
    return nullptr;
}

const char* ProcessTable::TrickleProcessActive() {
    if (GetProcessCount() == 0) return nullptr;
    const char* result = nullptr;
    for (TrickleProcessEntry& trickle : m_trickleTable) {
        bool found = false;
        for (uint32_t i = 0; i < GetProcessCount() && !found; ++i) {
            const ProcessEntry& entry = m_entries[i];
            found = entry.running > 0 && entry.BaseName() == trickle.name.AsConstData();
        }
        if (!found) {
            trickle.SetProcessInActive();
            continue;
        }
        trickle.SetProcessActive();
        trickle.activeName = trickle.name;
        result = trickle.name.CString();
    }
    return result;
}

bool ProcessTable::Trickle() const {
    return std::any_of(m_trickleTable.begin(), m_trickleTable.end(),
                       [](const TrickleProcessEntry& trickle) { return trickle.active; });
}

bool ProcessTable::GetAppUsage(const ConstData& name, uint32_t& runs, Instant& firstStart, Instant& lastStart,
                               Instant& lastSeen, TimeInterval& totalTime, uint32_t& running) {
    ApplicationUsage usage;
    bool found = GetAppUsage(name, usage);
    runs = usage.runs;
    firstStart = usage.firstStart;
    lastStart = usage.lastStart;
    lastSeen = usage.lastSeen;
    totalTime = usage.totalTime;
    running = usage.running;
    return found;
}

bool ProcessTable::GetAppUsage(const ConstData& name, ApplicationUsage& usage) {
    if (!m_applications.m_enabled) throw ausInspectorDefinedError();
    if (!m_applications.IsFlagged(name)) throw ausNameInspectorDefinedError();
    usage = ApplicationUsage();
    if (IsBadName(name)) return false;

    bool merge = false;
    for (uint32_t i = 0; i < GetProcessCount(); ++i) {
        const ProcessEntry& entry = m_entries[i];
        if (entry.BaseName() != name) continue;
        if (merge) {
            Fold(usage, entry);
            continue;
        }
        usage = UsageOf(entry);
        merge = true;
    }
    AddSerializedStatistics(name, usage, merge);
    return merge;
}

bool ProcessTable::FindAppEvent(const char* name, uint32_t length, MeasureLoggerStream& stream) {
    if (!m_serverStatisticsEnabled) throw auInspectorDefinedError();
    if (!m_logger) throw NoInspectorContext();

    if (!stream.IsStarted()) {
        if (m_logger->RewindTime() == Instant()) m_logger->SetRewindTime(m_firstRefreshTime);
        stream.Start(m_logger->RewindTime());
    }

    if (stream.WantsInitialCounts() && !stream.HasInitialCounts()) {
        stream.SetWantsInitialCounts(false);
        uint32_t offset = 0;
        Instant first;
        Instant last;
        bool established =
            m_logger->EstablishInitialCounts(offset, stream.Position(), stream.Counts(), name, length, first, last);
        if (!established && offset > 0) {
            stream.PrepareEmptyRange(first, last);
            stream.SetPosition(offset);
            return m_logger->FindAppEvent(name, length, stream);
        }
        if (established) {
            stream.SetHasInitialCounts(true);
            first = std::max(first, m_logger->RewindTime());
            stream.SetEndTime(m_refreshTime);
            ConstData wanted(name, length);
            for (uint32_t i = 0; i < GetProcessCount(); ++i) {
                const ProcessEntry& entry = m_entries[i];
                if (entry.running == 0 || entry.BaseName() != wanted) continue;
                stream.Counts().AddIdentify(entry.name.AsConstData(), entry.versionText.AsConstData(),
                                            entry.fileTime, entry.running);
            }
        }
        stream.PrepareForInitialCounts(first);
    }

    if (m_logger->FindAppEvent(name, length, stream)) return true;
    if (stream.IsFlushed()) return false;
    stream.SetFlushed(true);
    stream.PrepareForFlushCounts(m_refreshTime);
    return m_logger->FindAppEvent(name, length, stream);
}

bool ProcessIdToName(uint32_t pid, char* out, uint32_t size) {
    UnixPlatform::ProcessRecord record;
    if (!UnixPlatform::ReadProcessRecord(UnixPlatform::cProcRoot, pid, 0, record)) return false;
    size_t length = std::strlen(record.name);
    if (length == 0 || !out || length >= size) return false;
    std::memcpy(out, record.name, length + 1);
    return true;
}

bool ProcessIdToPath(uint32_t, char*, uint32_t) { return false; }
