#include "agent/SiteSubscription.h"

#include "formats/mime/GuardReceiverBase.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/storage/StoragePath.h"
#include "sites/masthead/Masthead.h"
#include "sites/Site.h"
#include "sites/subscribing/AddSite.h"

namespace {

// Loaded and authorized, else false.
bool LoadMasthead(const FileLocation& file, Masthead& masthead) {
    try {
        GuardReceiverBase guard;
        masthead.Load(file, file, guard);
    } catch (const DebuggableException&) {
        return false;
    }
    return masthead.IsAuthorized();
}

// Seconds of the masthead's update period; the default repeat when it gives none.
unsigned long PublisherRepeat(const Masthead& masthead) {
    const int64_t seconds = masthead.UpdatePeriod().WholeSeconds();
    if (seconds <= 0) return SiteSchedule::cDefaultRepeatSeconds;
    if (seconds > UINT32_MAX) return UINT32_MAX;
    return static_cast<unsigned long>(seconds);
}

Site* Subscribe(const Masthead& masthead, AddSite& adding) {
    Site* site = adding.GetSite();
    if (!site) return nullptr;
    site->SetPublisherRepeat(PublisherRepeat(masthead));
    try {
        site->Save();
    } catch (const DebuggableException&) {
        // The site stays changed; the next save of changed sites writes it.
    }
    return site;
}

}  // namespace

Site* AddSiteFromMasthead(const FileLocation& mastheadFile) {
    Masthead masthead;
    if (!LoadMasthead(mastheadFile, masthead)) return nullptr;
    AddSite adding(masthead);
    Site* site = Subscribe(masthead, adding);
    if (!site) return nullptr;
    try {
        FileUtilities::ForceCopyFile(mastheadFile, StoragePath::SiteMastheadLocation(site->LocalDirectory()));
    } catch (const DebuggableException&) {
        // Gathering then fails until the masthead is put in place again.
    }
    return site;
}

Site* AddOperatorSiteFromMasthead(const FileLocation& actionMastheadFile, const char* operatorName,
                                  unsigned long sequenceNumber) {
    Masthead masthead;
    if (!LoadMasthead(actionMastheadFile, masthead)) return nullptr;
    AddSite adding(masthead, operatorName, sequenceNumber);
    return Subscribe(masthead, adding);
}

Site* AddCustomSiteFromMasthead(const FileLocation& actionMastheadFile, const char* name) {
    Masthead masthead;
    if (!LoadMasthead(actionMastheadFile, masthead)) return nullptr;
    AddSite adding(masthead, name);
    return Subscribe(masthead, adding);
}

// SKELETON: the masthead helper replaces these bodies.
bool LoadActionSiteMasthead(Masthead&, const FileLocation&) { return false; }
Site* AddSiteFromMasthead(const FileLocation& mastheadFile, bool) { return AddSiteFromMasthead(mastheadFile); }
void ApplyActionSiteMasthead(const Masthead&) {}
void ResolveOperatorSites() {}
bool ExistsMatchingSite(uint32_t) { return false; }
bool GetInspectorSystemData(InspectorSystemData*) { return false; }
