// PropertyManager: decides which analysis properties are due, evaluates them
// while a report is built, writes their results files, adds the results to
// the report and, once the server accepted it, records what was reported.
// It keeps the global AnalysisPropertyList (old-form property references and
// the question items of the master action site) and one list per activated
// analysis (new-form activations), rebuilds them from the content index
// when the relevant content changed (two SHA-1 values over content file
// paths and recorded times keep rescans away otherwise), and saves their
// schedules in property list files so that periods survive a restart.
// The process-wide instance (The) is built on first use; its state lives as
// long as the process. Main thread only: long work yields through the CPU
// budget and checks the stop request.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "crypto/openssl/digests/OpenSSLHash.h"
#include "crypto/openssl/digests/OpenSSLHashValue.h"
#include "evaluation/analyses/AnalysisPropertyList.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/Stringy.h"
#include "foundation/time/Instant.h"

class LineReceiver;
class MemoryFile;
class MessageLocation;
class ReportFile;
class Site;

// The site URL of an analysis names no registered site.
ZIV_EXCEPTION_CLASS(SiteNotFoundError, DebuggableException);
// The site has no complete leaf item with the analysis id.
ZIV_EXCEPTION_CLASS(KestleNotFoundError, DebuggableException);

// An analysis item named by its site URL and id, ordered by URL and then id.
struct SiteKestle {
    uint64_t itemId;
    Stringy siteURL;
    friend bool operator<(const SiteKestle& a, const SiteKestle& b);
};

class PropertyManager {
public:
    // One activated analysis.
    struct AnalysisTemplate {
        Stringy siteURL;
        uint64_t analysisId;
        bool inUse;
        AnalysisPropertyList list;
    };

    static PropertyManager& The();

    // Periods are aligned to base until a property list file gives another
    // base time. The process-wide instance takes the time it is built.
    explicit PropertyManager(Instant base);
    // Writes the debug message "PropertyManager destructor".
    ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // Refreshes the lists from the content index and tells whether any
    // property is due at now. A change of activationsCompatible forgets
    // every list and both content hashes, so the next scan rebuilds them.
    // An activation or question item the reader refuses (MIME or file
    // errors) is logged and skipped, the others are still read, and the
    // next call scans again.
    bool PrepareToEvaluateProperties(Instant now, bool activationsCompatible);
    // Evaluates (or copies from the last report's results) the properties
    // of every list into its temporary results file and adds to the report
    // the lists whose results changed or that keep statistics, or all of
    // them when rangeStart differs from rangeEnd. Every per-property failure
    // becomes an "e" line. NoSuchSite for a list whose site is gone.
    void EvaluateProperties(bool ignoreSchedules, ReportFile& report, uint32_t rangeStart, uint32_t rangeEnd);
    // The report was accepted: the temporary results become the final ones
    // (renamed over them), evaluated properties get their report times,
    // and every property list file is saved.
    void UpdateReported();
    // Drops stored global results that a revised "columns_qid" of the master
    // action site made obsolete, and asks for the columns to be sent again.
    void PurgeRevisedQuestionResults();

    // For the report writer and tests.
    AnalysisPropertyList& GlobalList() { return m_global; }
    const std::vector<AnalysisTemplate>& Templates() const { return m_templates; }
    Instant BaseTime() const { return m_base; }
    Instant EvaluationTime() const { return m_evaluationTime; }
    bool ReplaceColumns() const { return m_replaceColumns; }

    // Lines written in place of a property's evaluation.
    static constexpr const char* cPropertyNotFound = "Property not found.";

private:
    // The analysis items of a set of (site URL, id) pairs, found in one pass.
    class ItemFinder;

    void ScanAnalyses();
    OpenSSLHashValue ActivationHash() const;
    // False when an item could not be read (it was skipped) or a stop
    // request ended the walk: the next scan rescans.
    bool RescanActivations();
    void RegisterActivatedAnalysis(const ItemFinder& finder, ConstData siteURL, uint64_t analysisId);
    void AddQuestionItem(const MessageLocation& item);
    std::vector<SiteKestle> ReferencedAnalyses() const;
    OpenSSLHashValue ReferencedHash(const ItemFinder& finder, const std::vector<SiteKestle>& pairs) const;
    void ParseTemplate(const MessageLocation& item, AnalysisPropertyList& list, bool fresh);
    void LoadPropertyLists();
    void DumpLists() const;

    template <typename Visit>
    void ForEachList(Visit visit);

    void ReportList(AnalysisPropertyList& list, bool ignoreSchedules, ReportFile& report, uint32_t rangeStart,
                    uint32_t rangeEnd, const ItemFinder& finder);
    // False when a stop request ended the evaluation.
    bool EvaluateList(AnalysisPropertyList& list, MemoryFile& results, bool ignoreSchedules, bool& anyStatistics,
                      const ItemFinder& finder);
    // False on a stop request.
    bool CopyProperty(uint64_t key, LineReceiver& output, const FileLocation& finalResults, uint32_t& copyPosition);
    bool EvaluateProperty(AnalysisPropertyList& list, AnalysisProperty& property, LineReceiver& output,
                          const ItemFinder& finder);

    Instant m_base;
    Instant m_evaluationTime;
    std::vector<AnalysisTemplate> m_templates;
    AnalysisPropertyList m_global{true};
    bool m_activationsCompatible = true;
    bool m_loadPending = true;
    OpenSSLHashValue m_activationHash;
    OpenSSLHashValue m_referencedHash;
    // The scan's two hashes are made every report pass: one hasher keeps
    // its fetched method and chain between them.
    mutable OpenSSLHash m_scanHash;
    bool m_replaceColumns = false;
};
