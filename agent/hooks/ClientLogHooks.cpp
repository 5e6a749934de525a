#include "agent/hooks/ClientLogHooks.h"

#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/MessageReference.h"
#include "runtime/logs/ClientLogHooks.h"
#include "sites/Site.h"

namespace {

const Stringy& SiteName(const Site& site) { return site.Name(); }

const Stringy& SiteUrl(const Site& site) { return site.SiteLocatorDecoded(); }

LoggedItem DescribeItem(const MessageLocation& item) {
    LoggedItem described;
    {
        // The cache reference is held only while the subject is copied out.
        MessageReference message(item);
        described.subject = Stringy(message->Subject());
    }
    described.id = item.Id();
    described.site = item.GetSite();
    return described;
}

}  // namespace

void InstallClientLogHooks() {
    ClientLogHooks& hooks = ClientLogHooks::The();
    hooks.SiteName = SiteName;
    hooks.SiteUrl = SiteUrl;
    hooks.DescribeItem = DescribeItem;
}
