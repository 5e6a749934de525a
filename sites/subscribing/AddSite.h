// AddSite: one attempt to subscribe a site from a verified masthead: an
// ordinary site (a content site, or the master action site for an
// action-site masthead) from its own masthead, or, from the action-site
// masthead, an operator site or a custom site. It works out the site's URL
// and directory name, creates the site when no site has that URL yet and
// saves it once. Short-lived; it does not own the masthead (which must
// outlive it) nor the site (owned by Site::list). Main thread.
#pragma once

#include <cstdint>

#include "formats/url/URL.h"

class Masthead;
class Site;

class AddSite {
public:
    // An ordinary site.
    explicit AddSite(const Masthead& masthead);
    // A custom site named name (it should begin with "CustomSite_").
    AddSite(const Masthead& masthead, const char* customSiteName);
    // The site of the operator named operatorName with that sequence number.
    AddSite(const Masthead& masthead, const char* operatorName, unsigned long operatorNumber);
    AddSite(const AddSite&) = delete;
    AddSite& operator=(const AddSite&) = delete;

    // The site this object created: the first call creates it (AddTypeOfSite)
    // and saves it at once (order key 0; a failed save leaves it changed for
    // the next save of changed sites). Null when a site with the URL already
    // existed or the site could not be made.
    Site* GetSite();
    // The new site's URL (below); null when a listed site has it already,
    // else AddingSite and the listed site of that URL (null when creation
    // failed).
    Site* AddTypeOfSite();
    // Creates the site for the URL: custom site, operator site ("opsite"
    // and the number as its directory), master action site or content site
    // (directory from StoragePath::CreateSiteNameFromMasthead). A custom
    // site's name is conditioned like every site name before it becomes a
    // directory, so "CustomSite_/../x" cannot leave the storage tree. Every
    // failure but std::bad_alloc is swallowed (no site then).
    void AddingSite(const URL& url);

    // The URL the site gets: BuildCustomSiteGatherURL or BuildOperatorGatherURL
    // of the masthead's gather URL, or the gather URL itself. Throws what
    // those throw.
    URL SiteURL() const;

private:
    const Masthead* m_masthead;
    Site* m_site = nullptr;
    bool m_made = false;
    const char* m_operatorName = nullptr;
    uint32_t m_operatorNumber = 0;
    const char* m_customSiteName = nullptr;
};
