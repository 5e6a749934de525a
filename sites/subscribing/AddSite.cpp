#include "sites/subscribing/AddSite.h"

#include <string>

#include "runtime/storage/StoragePath.h"
#include "sites/masthead/Masthead.h"
#include "sites/Site.h"
#include "sites/SiteType.h"
#include "sites/operators/BuildOperatorGatherURL.h"
#include "sites/subscribing/BuildCustomSiteGatherURL.h"

namespace {

constexpr char cOperatorDirectoryPrefix[] = "opsite";

}  // namespace

AddSite::AddSite(const Masthead& masthead) : m_masthead(&masthead) {}

AddSite::AddSite(const Masthead& masthead, const char* customSiteName)
    : m_masthead(&masthead), m_customSiteName(customSiteName) {}

AddSite::AddSite(const Masthead& masthead, const char* operatorName, unsigned long operatorNumber)
    : m_masthead(&masthead), m_operatorName(operatorName), m_operatorNumber(static_cast<uint32_t>(operatorNumber)) {}

Site* AddSite::GetSite() {
    if (m_made) return m_site;
    m_made = true;
    try {
        m_site = AddTypeOfSite();
    } catch (const DebuggableException&) {
        // A URL that cannot be derived subscribes nothing.
        m_site = nullptr;
    }
    if (!m_site) return nullptr;
    try {
        m_site->Save(0);
    } catch (const DebuggableException&) {
        // The site stays changed; the next save of changed sites writes it.
    }
    return m_site;
}

URL AddSite::SiteURL() const {
    if (m_customSiteName) return BuildCustomSiteGatherURL(m_masthead->GatherURL(), m_customSiteName);
    if (m_operatorName) return BuildOperatorGatherURL(m_masthead->GatherURL(), m_operatorNumber);
    return m_masthead->GatherURL();
}

Site* AddSite::AddTypeOfSite() {
    const URL url = SiteURL();
    if (Site::FindSite(url)) return nullptr;
    AddingSite(url);
    return Site::FindSite(url);
}

void AddSite::AddingSite(const URL& url) {
    try {
        const bool action = m_masthead->Type() == cActionSite;
        const SiteType type(action, m_operatorNumber, m_operatorName, m_customSiteName);
        Stringy directory;
        if (type.IsOperatorSite()) {
            directory = Stringy((cOperatorDirectoryPrefix + std::to_string(m_operatorNumber)).c_str());
        } else if (type.IsCustomSite()) {
            directory = StoragePath::ConditionSiteName(ConstData(m_customSiteName));
        } else {
            directory = StoragePath::CreateSiteNameFromMasthead(m_masthead->GatherURL(), m_masthead->SiteName());
        }
        Site::CreateSite(type, url, directory.CString(), m_masthead->From().CString());
    } catch (const DebuggableException&) {
        // No site: the caller finds none for the URL.
    }
}
