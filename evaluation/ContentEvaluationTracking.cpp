#include "evaluation/ContentEvaluationTracking.h"

#include <cinttypes>
#include <cstdio>

#include "foundation/bytes/Numeral.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/TimeObject.h"
#include "foundation/time/TimeZone.h"
#include "runtime/files/FileReplacement.h"
#include "runtime/options/ClientSettings.h"

namespace {

// printf into a bounded buffer, cut to its capacity (never past it).
template <typename... Arguments>
std::string Bounded(const char* format, Arguments... arguments) {
    char line[ContentEvaluationTracking::cTextCapacity];
    int length = std::snprintf(line, sizeof line, format, arguments...);
    if (length < 0) return std::string();
    return std::string(line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

// One report line: the formatted text cut so that it and its line feed fit
// the line buffer; a cut line still ends the line.
template <typename... Arguments>
std::string Line(const char* format, Arguments... arguments) {
    std::string line = Bounded(format, arguments...);
    if (line.size() > ContentEvaluationTracking::cTextCapacity - 2) line.resize(ContentEvaluationTracking::cTextCapacity - 2);
    return line + "\n";
}

// Hours, minutes and seconds, each at least two digits.
std::string HoursMinutesSeconds(int64_t microseconds) {
    int64_t seconds = microseconds < 0 ? 0 : microseconds / TimeInterval::cMicrosecondsPerSecond;
    return Bounded("%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

ContentEvaluationTracking& ContentEvaluationTracking::The() {
    static ProcessWide<ContentEvaluationTracking> tracking;
    return *tracking;
}

void ContentEvaluationTracking::ResetForTesting() {
    The() = ContentEvaluationTracking();
}

bool ContentEvaluationTracking::Enabled() {
    if (m_settingsUnread) ReadSettings();
    return m_enabled;
}

void ContentEvaluationTracking::ReadSettings() {
    m_settingsUnread = false;
    Stringy file;
    if (!ReadTextSetting(ClientSettingId::ResourceTrackingFile, file) || file.IsEmpty()) return;
    if (file.Compare(m_file) == 0) return;
    uint32_t count = ReadNumberSetting(ClientSettingId::ResourceTrackingCount);
    if (count == 0) return;
    m_enabled = true;
    m_firstSample = TimeMark::Now();
    m_firstSampleDate = Instant::Now();
    m_file = file;
    m_numberToTrack = count;
    m_entries.clear();
    m_entries.reserve(count);
    m_cyclingInterval = ReadNumberSetting(ClientSettingId::ResourceTrackingCycleSeconds);
}

Stringy ContentEvaluationTracking::ReportLocation() const {
    if (m_cyclingInterval == 0) return m_file;
    Numeral cycle(static_cast<unsigned long>(m_cycleNumber) + 1);
    cycle.PadTo(4);
    Stringy location = m_file;
    location += ".";
    location += cycle.Text();
    location += ".log";
    return location;
}

void ContentEvaluationTracking::EndCycle() {
    WriteReport();
    ++m_cycleNumber;
    m_entries.clear();
    m_firstSample = TimeMark::Now();
    m_firstSampleDate = Instant::Now();
    m_totalElapsed = 0;
    m_samples = 0;
}

void ContentEvaluationTracking::Record(TimeInterval elapsed, ConstData text) {
    if (!m_enabled) return;
    if (m_cyclingInterval != 0) {
        TimeInterval sinceStart = TimeMark::Now() - m_firstSample;
        if (sinceStart < TimeInterval() || sinceStart >= TimeInterval::Seconds(m_cyclingInterval)) EndCycle();
    }
    ++m_samples;
    m_totalElapsed += elapsed.Microseconds();
    Insert(elapsed, text);
}

void ContentEvaluationTracking::Insert(TimeInterval elapsed, ConstData text) {
    int64_t micros = elapsed.Microseconds();
    bool full = m_entries.size() >= m_numberToTrack;
    if (full && micros <= m_entries.back().elapsed) return;
    // Behind every entry at least as large: ties keep their arrival order.
    size_t at = 0;
    while (at < m_entries.size() && m_entries[at].elapsed >= micros) ++at;
    if (full) m_entries.pop_back();
    bool appended = at == m_entries.size();
    uint32_t length = text.Length() < cTextCapacity - 1 ? text.Length() : cTextCapacity - 1;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{micros, MakeString(text.Sub(0, length))});
    // An appended sample changes what the report shows only when it fills
    // the list (or displaced the last entry of a full one).
    if (appended && !full && m_entries.size() < m_numberToTrack) return;
    WriteReport();
}

std::string ContentEvaluationTracking::Report() const {
    byte start[64];
    Buffer date{Data(start, sizeof start)};
    date << TimeObject(m_firstSampleDate, TimeZone::Local());
    std::string report;
    report += Line("%s", ("Start:" + MakeString(date.Used())).c_str());
    report += Line("%s", ("Elapsed Time:" + HoursMinutesSeconds((TimeMark::Now() - m_firstSample).Microseconds())).c_str());
    report += Line("Tracking: Top %u", m_numberToTrack);
    report += Line("Samples:%u", m_samples);
    report += Line("%s", ("Elapsed Evaluation Time:" + HoursMinutesSeconds(m_totalElapsed)).c_str());
    report += "\n";
    int rank = 0;
    for (const Entry& entry : m_entries) {
        ++rank;
        report += Line("%4d) %d.%03d: %s", rank, static_cast<int>(entry.elapsed / 1000000),
                          static_cast<int>(entry.elapsed % 1000000 / 1000), entry.text.c_str());
    }
    return report;
}

void ContentEvaluationTracking::WriteReport() const {
    Stringy location = ReportLocation();
    Stringy temporary = location;
    temporary += ".tmp";
    try {
        FileReplacement replacement;
        replacement.Begin(FileLocation(location.CString()), FileLocation(temporary.CString()));
        replacement << ConstData(Report());
        replacement.Commit();
    } catch (const DebuggableException&) {
        // A report that cannot be written is skipped; tracking goes on and
        // the next change writes it again.
    }
}
