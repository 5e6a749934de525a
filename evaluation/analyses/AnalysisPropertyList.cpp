#include "evaluation/analyses/AnalysisPropertyList.h"

#include <algorithm>
#include <string>

#include "formats/url/URL.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Site.h"
#include "sites/SiteServiceHooks.h"

AnalysisPropertyList::AnalysisPropertyList(bool global, const Stringy& siteURL, uint64_t analysisId)
    : m_global(global), m_siteURL(siteURL), m_analysisId(analysisId) {}

void AnalysisPropertyList::Reset() {
    m_siteURLs.clear();
    m_properties.clear();
}

uint32_t AnalysisPropertyList::SiteIndexOf(ConstData url) const {
    for (uint32_t i = 0; i < m_siteURLs.size(); ++i)
        if (m_siteURLs[i].AsConstData() == url) return i;
    return cNoIndex;
}

uint32_t AnalysisPropertyList::FindSiteIndexFromURL(ConstData url, bool mayAdd) {
    const uint32_t index = SiteIndexOf(url);
    if (index != cNoIndex) return index;
    if (!mayAdd) throw NoSuchSite();
    m_siteURLs.emplace_back(url);
    return static_cast<uint32_t>(m_siteURLs.size() - 1);
}

bool AnalysisPropertyList::ExistsProperty(uint64_t resultId, bool mark) {
    for (AnalysisProperty& property : m_properties) {
        if (property.m_resultId != resultId) continue;
        if (mark) property.m_present = true;
        return true;
    }
    return false;
}

const AnalysisProperty* AnalysisPropertyList::FindById(uint64_t id) const {
    for (const AnalysisProperty& property : m_properties)
        if (property.m_resultId == id || (property.m_resultId == 0 && property.m_propertyId == id)) return &property;
    return nullptr;
}

bool AnalysisPropertyList::IsStatisticalProperty(uint64_t id) const {
    const AnalysisProperty* property = FindById(id);
    return property && property->m_keepStatistics;
}

bool AnalysisPropertyList::IsTimedValue(uint64_t id) const {
    const AnalysisProperty* property = FindById(id);
    return property && property->m_sawTimedValue;
}

void AnalysisPropertyList::AddAnalysisProperty(uint64_t resultId, ConstData siteURL, uint64_t analysisItemId,
                                               uint64_t propertyId, bool keepStatistics, bool questionProperty) {
    const uint32_t siteIndex = FindSiteIndexFromURL(siteURL, true);
    m_properties.emplace_back(resultId, siteIndex, analysisItemId, propertyId, keepStatistics, questionProperty);
}

void AnalysisPropertyList::ApplyDefinition(AnalysisProperty& property, bool keepStatistics, TimeInterval interval,
                                           const Range<unsigned long>& range, Instant definitionTime) {
    property.m_interval = interval;
    property.m_range = range;
    property.m_keepStatistics = keepStatistics;
    // The analysis item was parsed again with another time: its text may
    // have changed, so the property is due at once.
    if (property.m_definitionTime != Instant() && property.m_definitionTime != definitionTime)
        property.m_lastReported = Instant();
    property.m_definitionTime = definitionTime;
    property.m_hasDefinition = true;
}

void AnalysisPropertyList::SetMatchingPropertyItems(bool fresh, ConstData siteURL, uint64_t analysisItemId,
                                                    uint64_t propertyId, bool keepStatistics, TimeInterval interval,
                                                    const Range<unsigned long>& range, Instant definitionTime) {
    uint32_t siteIndex = SiteIndexOf(siteURL);
    if (siteIndex == cNoIndex) {
        if (!fresh) return;
        siteIndex = FindSiteIndexFromURL(siteURL, true);
    }
    bool sameAnalysis = false;
    if (!fresh) {
        for (AnalysisProperty& property : m_properties) {
            if (property.m_analysisItemId != analysisItemId || property.m_siteIndex != siteIndex) continue;
            sameAnalysis = true;
            if (property.m_propertyId != propertyId) continue;
            ApplyDefinition(property, keepStatistics, interval, range, definitionTime);
            if (property.m_resultId == 0 && !m_global) property.m_present = true;
            return;
        }
    }
    if (m_global || !(fresh || sameAnalysis)) return;
    AnalysisProperty property(0, siteIndex, analysisItemId, propertyId, keepStatistics, false);
    ApplyDefinition(property, keepStatistics, interval, range, definitionTime);
    m_properties.push_back(property);
}

AnalysisProperty* AnalysisPropertyList::FindByKey(uint64_t key) {
    for (AnalysisProperty& property : m_properties)
        if (Key(property) == key) return &property;
    return nullptr;
}

const AnalysisProperty* AnalysisPropertyList::FindByKey(uint64_t key) const {
    return const_cast<AnalysisPropertyList*>(this)->FindByKey(key);
}

void AnalysisPropertyList::SetLastReported(uint64_t key, Instant lastReported, Instant definitionTime,
                                           uint32_t reportSequence) {
    AnalysisProperty* property = FindByKey(key);
    if (!property) return;
    // Another definition time: the template changed since the save.
    property->m_lastReported = property->m_definitionTime == definitionTime ? lastReported : Instant();
    property->m_definitionTime = definitionTime;
    property->m_reportSequence = reportSequence;
}

uint32_t AnalysisPropertyList::GetReportSequence(uint64_t key) const {
    const AnalysisProperty* property = FindByKey(key);
    return property ? property->m_reportSequence : 0;
}

void AnalysisPropertyList::SetReportSequence(uint64_t key, uint32_t sequence) {
    if (AnalysisProperty* property = FindByKey(key)) property->m_reportSequence = sequence;
}

void AnalysisPropertyList::SetReportSequence(uint32_t sequence) {
    for (AnalysisProperty& property : m_properties) property.m_reportSequence = sequence;
}

void AnalysisPropertyList::SetSawTimedValue(uint64_t key) {
    if (AnalysisProperty* property = FindByKey(key)) property->m_sawTimedValue = true;
}

void AnalysisPropertyList::Invalidate() {
    for (AnalysisProperty& property : m_properties) property.m_present = false;
}

void AnalysisPropertyList::EraseNotPresent() {
    std::erase_if(m_properties, [](const AnalysisProperty& property) { return !property.m_present; });
}

void AnalysisPropertyList::Sort() { std::stable_sort(m_properties.begin(), m_properties.end()); }

bool AnalysisPropertyList::NeedToEvaluate(Instant now, Instant base) const {
    for (const AnalysisProperty& property : m_properties) {
        if (!property.m_hasDefinition || Key(property) == 0) continue;
        if (property.NeverReported()) return true;
        if (property.HasInterval() && property.TimeToEvaluate(now, base)) return true;
    }
    return false;
}

const Site* AnalysisPropertyList::GetSite() const {
    if (m_global) return SiteServiceHooks::The().ActionSite();
    const Site* site = Site::FindSite(URL(m_siteURL.AsConstData()));
    if (!site) throw NoSuchSite();
    return site;
}

FileLocation AnalysisPropertyList::BuildFileLocation(const char* name) const {
    if (m_global) return FileLocation(StoragePath::GetGlobalLocation(), name);
    const Site* site = Site::FindSite(URL(m_siteURL.AsConstData()));
    if (!site) throw NoSuchSite();
    const std::string fileName = std::string(name) + "_" + std::to_string(m_analysisId);
    return FileLocation(site->LocalDirectory(), fileName.c_str());
}
