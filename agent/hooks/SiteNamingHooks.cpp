#include "agent/hooks/SiteNamingHooks.h"

#include "formats/url/URL.h"
#include "runtime/storage/SiteNamingHooks.h"
#include "sites/SiteMapHolder.h"

namespace {

bool RegisteredNameOf(const URL& mastheadUrl, Stringy& name) {
    const SiteMap* registered = SiteMapHolder::SearchForSiteLocator(mastheadUrl);
    if (!registered) return false;
    name = registered->Name();
    return true;
}

bool IsRegisteredName(const Stringy& name) { return SiteMapHolder::SearchForSiteName(name) != nullptr; }

ConstData UrlText(const URL& mastheadUrl) { return mastheadUrl.TextWithFragment(); }

}  // namespace

void InstallSiteNamingHooks() {
    SiteNamingHooks& hooks = SiteNamingHooks::The();
    hooks.RegisteredNameOf = RegisteredNameOf;
    hooks.IsRegisteredName = IsRegisteredName;
    hooks.UrlText = UrlText;
}
