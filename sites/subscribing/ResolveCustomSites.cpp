#include "sites/subscribing/ResolveCustomSites.h"

#include "runtime/configuration/SettingArray.h"
#include "runtime/logs/Log.h"
#include "runtime/options/PlatformSettings.h"
#include "sites/Site.h"
#include "sites/SiteContentHooks.h"
#include "sites/SiteServiceHooks.h"

namespace {

constexpr char cCustomSitesList[] = "CustomSites";
constexpr char cNotSubscribed[] = "Removing custom site.  Site no longer subscribed.";
constexpr char cUrlMismatch[] = "Removing custom site (url mismatch)";
constexpr char cUnknownReason[] = "Removing custom site for unknown reason.";

void RemoveSite(Site& site, const char* message) {
    Log::MakeEntry(site, message);
    SiteServiceHooks::The().NotifySiteDeleted(site);
    SiteContentHooks::The().DeleteSite(site);
}

// The message under which the site goes, or null when it stays.
const char* RemovalReason(const Site& site, const URL& actionSiteURL, const SettingArray& names) {
    const Stringy tag = site.SiteTag();
    if (!IsCustomSiteName(tag.CString())) throw BadCustomSiteTag();
    if (!names.Find(tag.AsConstData())) return cNotSubscribed;
    if (!(BuildCustomSiteGatherURL(actionSiteURL, tag.CString()) == site.SiteLocator())) return cUrlMismatch;
    return nullptr;
}

bool CustomSiteHasURL(const URL& url) {
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (site->IsCustomSite() && site->SiteLocator() == url) return true;
    }
    return false;
}

}  // namespace

void ResolveCustomSites() {
    const Site* actionSite = SiteServiceHooks::The().ActionSite();
    if (!actionSite) throw BadActionsiteURL();
    const URL actionSiteURL = actionSite->SiteLocator();
    const FileLocation masthead = UnixPlatform::ActionMasthead();
    const SettingArray names(cCustomSitesList);

    for (Site* site = Site::list; site;) {
        Site* next = site->Next();
        if (site->IsCustomSite()) {
            try {
                if (const char* reason = RemovalReason(*site, actionSiteURL, names)) RemoveSite(*site, reason);
            } catch (const DebuggableException&) {
                try {
                    RemoveSite(*site, cUnknownReason);
                } catch (const DebuggableException&) {
                    // The site could not even be removed; the next resolve tries again.
                }
            }
        }
        site = next;
    }

    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const Stringy& name = names.Get(i);
        URL url;
        try {
            url = BuildCustomSiteGatherURL(actionSiteURL, name.CString());
        } catch (const BadSiteTag&) {
            continue;
        }
        if (CustomSiteHasURL(url)) continue;
        Stringy entry("Adding custom site (");
        entry += name;
        entry += ")";
        Log::MakeEntry(entry.CString());
        SiteServiceHooks::The().AddCustomSite(masthead, name.CString());
    }
}
