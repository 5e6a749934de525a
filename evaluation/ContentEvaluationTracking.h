// ContentEvaluationTracking: the process-wide record of the slowest content
// evaluations, kept while the client setting
// "_ZIVClient_Resource_TrackingFile" names a report file. The settings are
// read once, by the first timer of the process (a change takes effect at
// the next start). The slowest samples ("_ZIVClient_Resource_TrackingCount",
// default 100) are kept largest first, and each change of the list rewrites
// the plain-text report; with "_ZIVClient_Resource_TrackingCycleSeconds" set,
// each cycle of that length has its own report "<file>.NNNN.log".
//
// Elapsed times and cycles are measured on the monotonic clock (TimeMark),
// so setting the system clock neither ends a cycle nor distorts a sample;
// the wall clock only dates the report's "Start:" line. Both are the
// process's clock (Clock::Current()). Unsynchronised process-wide state: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"
#include "foundation/time/TimeInterval.h"
#include "foundation/time/TimeMark.h"

class ContentEvaluationTracking {
public:
    // Entry texts and header lines are built in buffers of this size; longer
    // ones are cut to fit.
    static constexpr uint32_t cTextCapacity = 1024;

    struct Entry {
        int64_t elapsed;  // microseconds
        std::string text;
    };

    static ContentEvaluationTracking& The();

    // True while tracking; reads the settings on the first call.
    bool Enabled();
    // One sample of elapsed time with its text (cut to cTextCapacity - 1
    // bytes). Only while enabled. A report that cannot be written is
    // skipped.
    void Record(TimeInterval elapsed, ConstData text);

    const std::vector<Entry>& Entries() const { return m_entries; }
    uint32_t Samples() const { return m_samples; }
    // The report of the current cycle: the tracking file, or with cycles
    // "<file>.<cycle number + 1, 4 digits>.log".
    Stringy ReportLocation() const;

    // Forgets everything, settings unread (tests).
    static void ResetForTesting();

private:
    ContentEvaluationTracking() = default;
    template <typename> friend class ProcessWide;
    void ReadSettings();
    void EndCycle();
    void Insert(TimeInterval elapsed, ConstData text);
    void WriteReport() const;
    std::string Report() const;

    bool m_settingsUnread = true;
    bool m_enabled = false;
    Stringy m_file;
    uint32_t m_numberToTrack = 0;
    uint32_t m_cyclingInterval = 0;  // seconds; 0: one cycle for the process
    std::vector<Entry> m_entries;    // largest first, at most m_numberToTrack
    TimeMark m_firstSample;
    Instant m_firstSampleDate;
    int64_t m_totalElapsed = 0;
    uint32_t m_samples = 0;
    uint32_t m_cycleNumber = 0;
};
