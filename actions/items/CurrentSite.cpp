#include "actions/items/CurrentSite.h"

#include "formats/url/URL.h"
#include "sites/SiteMapHolder.h"

CurrentSite::CurrentSite(ConstData siteURL) : m_previous(SiteMapHolder::CurrentSite()) {
    SiteMapHolder::SetCurrentSite(SiteMapHolder::SearchForSiteLocator(URL(siteURL)));
}

CurrentSite::~CurrentSite() { SiteMapHolder::SetCurrentSite(m_previous); }
