// AnalysisPropertyList: the analysis properties reported for one scope:
// the global scope (the old-form property references of the activations and
// the question items of the master action site, keyed by result id) or one
// activated analysis (every property of one analysis item of one site, keyed
// by property id). It owns its properties and a table of the site URLs they
// point into, and names the scope's three files: the property list file (the
// saved schedule), the final results (as last reported) and the temporary
// results (being prepared). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "evaluation/analyses/AnalysisProperty.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/strings/FileLocation.h"
#include "foundation/strings/Stringy.h"

class Site;

// A site URL is neither in the list's table nor may be added, or the site of
// a per-analysis list is no longer registered.
ZIV_EXCEPTION_CLASS(NoSuchSite, DebuggableException);

class AnalysisPropertyList {
public:
    static constexpr const char* cPropertyListName = "__PropertyList";
    static constexpr const char* cFinalResultsName = "__results";
    static constexpr const char* cTemporaryResultsName = "__resultmp";

    // The global list (no URL, id 0) or the list of the analysis analysisId
    // of the site at siteURL.
    explicit AnalysisPropertyList(bool global, const Stringy& siteURL = Stringy(), uint64_t analysisId = 0);

    bool IsGlobal() const { return m_global; }
    const Stringy& SiteURL() const { return m_siteURL; }
    uint64_t AnalysisId() const { return m_analysisId; }
    std::vector<AnalysisProperty>& Properties() { return m_properties; }
    const std::vector<AnalysisProperty>& Properties() const { return m_properties; }
    // The URL behind a property's site index.
    const Stringy& SiteURLOf(const AnalysisProperty& property) const { return m_siteURLs[property.m_siteIndex]; }
    // The key a property is written and found under: its result id in the
    // global list, its property id otherwise. Key 0 is never evaluated.
    uint64_t Key(const AnalysisProperty& property) const {
        return m_global ? property.m_resultId : property.m_propertyId;
    }

    // Empties the site table and the properties.
    void Reset();
    // The index of the URL (byte-equal) in the site table. When absent it is
    // appended with mayAdd, else NoSuchSite.
    uint32_t FindSiteIndexFromURL(ConstData url, bool mayAdd);
    // Whether a property has that result id; with mark it is marked present.
    bool ExistsProperty(uint64_t resultId, bool mark);
    // The flag of the first property whose result id is id, or whose result
    // id is 0 and property id is id; false when none.
    bool IsStatisticalProperty(uint64_t id) const;
    bool IsTimedValue(uint64_t id) const;
    void AddAnalysisProperty(uint64_t resultId, ConstData siteURL, uint64_t analysisItemId, uint64_t propertyId,
                             bool keepStatistics, bool questionProperty);
    // One property part of an analysis template: fills in the matching
    // property (a changed definition time makes it due again) or, in a
    // per-analysis list, adds it when fresh or when the list already holds a
    // property of the same analysis. A URL not in the table ends the call
    // unless fresh.
    void SetMatchingPropertyItems(bool fresh, ConstData siteURL, uint64_t analysisItemId, uint64_t propertyId,
                                  bool keepStatistics, TimeInterval interval, const Range<unsigned long>& range,
                                  Instant definitionTime);
    // One saved record: last reported is kept only when the definition time
    // is the saved one; definition time and sequence are taken. An unknown
    // key is ignored.
    void SetLastReported(uint64_t key, Instant lastReported, Instant definitionTime, uint32_t reportSequence);
    // By key; 0 and no effect for a key not in the list.
    uint32_t GetReportSequence(uint64_t key) const;
    void SetReportSequence(uint64_t key, uint32_t sequence);
    void SetReportSequence(uint32_t sequence);
    void SetSawTimedValue(uint64_t key);
    // Clears every property's present flag (before a rescan).
    void Invalidate();
    // Drops the properties a rescan did not mark present.
    void EraseNotPresent();
    // Sorts the properties by their order.
    void Sort();
    // Some property with a definition and a non-zero key was never reported
    // or has an interval whose period moved on.
    bool NeedToEvaluate(Instant now, Instant base) const;

    // The master action site for the global list (null without one), else
    // the registered site of the list's URL; NoSuchSite when it is gone.
    const Site* GetSite() const;
    // name in the global data directory, or name + "_" + the analysis id in
    // the site's local directory (NoSuchSite when the site is gone).
    FileLocation BuildFileLocation(const char* name) const;
    FileLocation GetPropertyListFileLocation() const { return BuildFileLocation(cPropertyListName); }
    FileLocation GetFinalResultsFileLocation() const { return BuildFileLocation(cFinalResultsName); }
    FileLocation GetTemporaryResultsFileLocation() const { return BuildFileLocation(cTemporaryResultsName); }

private:
    AnalysisProperty* FindByKey(uint64_t key);
    const AnalysisProperty* FindByKey(uint64_t key) const;
    const AnalysisProperty* FindById(uint64_t id) const;
    // The site table's index of the URL, or cNoIndex.
    uint32_t SiteIndexOf(ConstData url) const;
    static void ApplyDefinition(AnalysisProperty& property, bool keepStatistics, TimeInterval interval,
                                const Range<unsigned long>& range, Instant definitionTime);

    static constexpr uint32_t cNoIndex = 0xFFFFFFFFu;

    std::vector<Stringy> m_siteURLs;
    std::vector<AnalysisProperty> m_properties;
    bool m_global;
    Stringy m_siteURL;
    uint64_t m_analysisId;
};
