#include "agent/SiteSubscription.h"

#include <exception>
#include <memory>

#include "actions/lifecycle/ActionManager.h"
#include "agent/CryptographyStartup.h"
#include "crypto/trust/signatures/SignatureSet.h"
#include "engine/EngineInterface.h"
#include "evaluation/SiteMastheadReading.h"
#include "evaluation/walk/AdvicePool.h"
#include "formats/mime/GuardReceiverBase.h"
#include "runtime/files/FileErrors.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/storage/StoragePath.h"
#include "sites/GatherManager.h"
#include "sites/Site.h"
#include "sites/masthead/Masthead.h"
#include "sites/operators/MastheadOperatorSetManager.h"
#include "sites/subscribing/AddSite.h"
#include "uilink/UIConnect.h"

namespace {

// A load state no completed load leaves: a masthead whose signature was
// not accepted.
constexpr uint32_t cSignatureRefused = 1;

enum class Relevance { cJudged, cIgnored };

// The checks every creator makes of a loaded masthead, in this order.
bool PassesChecks(const Masthead& masthead, Relevance relevance) {
    if (masthead.MastheadVersion() != VersionComparison::cEqual) {
        EMsg::MastheadIncompatible();
        return false;
    }
    if (masthead.LoadState() == Masthead::cNotLoaded) {
        EMsg::MastheadIncompatible();
        return false;
    }
    if (masthead.LoadState() == cSignatureRefused) {
        EMsg::MastheadInvalidSignature();
        return false;
    }
    if (masthead.GatherURL().IsEmpty()) {
        EMsg::MastheadIncompatible();
        return false;
    }
    if (relevance == Relevance::cJudged && !masthead.Relevant()) {
        EMsg::MastheadNotRelevant();
        return false;
    }
    return true;
}

// Loaded and checked; false with the refusal sent. The guard, and with it
// its compiled expression, goes as soon as the load is over.
bool LoadAndCheck(const FileLocation& file, Masthead& masthead, Relevance relevance) {
    try {
        std::unique_ptr<GuardReceiverBase> guard =
            relevance == Relevance::cJudged ? MakeMastheadGuard() : std::make_unique<GuardReceiverBase>();
        masthead.Load(file, file, *guard);
    } catch (const NoAuthorizedSignature& refused) {
        EMsg::MastheadInvalidSignature(refused.what());
        return false;
    } catch (const std::exception&) {
        EMsg::MastheadLoadFailure();
        return false;
    }
    return PassesChecks(masthead, relevance);
}

// Seconds of the masthead's update period; the default repeat when it gives none.
unsigned long PublisherRepeat(const Masthead& masthead) {
    const int64_t seconds = masthead.UpdatePeriod().WholeSeconds();
    if (seconds <= 0) return SiteSchedule::cDefaultRepeatSeconds;
    if (seconds > UINT32_MAX) return UINT32_MAX;
    return static_cast<unsigned long>(seconds);
}

// Inside a catch block: the failure sent as the event message of its kind.
void ReportFailureByKind() {
    try {
        throw;
    } catch (const DiskFullError&) {
        EMsg::DiskFullError();
    } catch (const FileDiskFullError&) {
        // What the file layer throws for a full disk while writing.
        EMsg::DiskFullError();
    } catch (const FilePermissionError&) {
        EMsg::FilePermissionError();
    } catch (const FileIOError&) {
        EMsg::FileIOError();
    } catch (const FormatError&) {
        EMsg::FormatError();
    } catch (...) {
        EMsg::UnexpectedError();
    }
}

// The masthead file becomes the site's masthead: both stored copies go,
// then the main copy is made and the alternate one where none is left.
// A file that already is the site's masthead stays where it is.
void StoreSiteMasthead(const Site& site, const FileLocation& file) {
    const FileLocation main = StoragePath::SiteMastheadLocation(site.LocalDirectory());
    const FileLocation alternate = StoragePath::SiteAlternateMastheadLocation(site.LocalDirectory());
    if (file != main) FileUtilities::ForceNonexistence(main);
    if (file != alternate) FileUtilities::ForceNonexistence(alternate);
    if (file != main) FileUtilities::ForceCopyFile(file, main);
    if (!FileItem().TryToGet(alternate)) FileUtilities::ForceCopyFile(file, alternate);
}

void MarkSubscribed(Site& site, const Masthead& masthead) {
    site.SetAuthorized();
    site.SetPublisherRepeat(PublisherRepeat(masthead));
    AdvicePool::RaiseSiteChange();
}

// The action-site masthead's settings in the options, and the operator
// sites resolved when its operator list changed.
void TakeActionSiteMasthead(const FileLocation& file, const Masthead& masthead, const URL& siteURL) {
    ApplyActionSiteMasthead(masthead);
    if (mastheadOperatorSetManager.UpdateSet(file, masthead))
        mastheadOperatorSetManager.ResolveOperatorSites(file, siteURL);
}

Site* FindSiteOf(const Masthead& masthead) {
    for (const URL& retired : masthead.RetiredURLs()) {
        if (Site* site = Site::FindSite(retired)) return site;
    }
    return Site::FindSite(masthead.GatherURL());
}

Site* SubscribeNewSite(const FileLocation& file, const Masthead& masthead, bool installedMasthead) {
    if (ActionManager::The().GetActionSite() && masthead.Type() == cActionSite) {
        EMsg::ReplaceMastheadFailed();
        return nullptr;
    }
    Site* site = nullptr;
    try {
        AddSite adding(masthead);
        site = adding.GetSite();
        if (!site) return nullptr;
        StoreSiteMasthead(*site, file);
        MarkSubscribed(*site, masthead);
        UIConnect::NewSite(*site);
        if (installedMasthead && masthead.Type() == cActionSite)
            TakeActionSiteMasthead(file, masthead, site->SiteLocator());
        return site;
    } catch (const std::exception&) {
        ReportFailureByKind();
        if (site) AdvicePool::DeleteSite(*site);
        return nullptr;
    }
}

Site* RefreshSite(Site& site, const FileLocation& file, const Masthead& masthead, bool installedMasthead) {
    if (site.IsMasterActionSite() && !installedMasthead) {
        // The agent's own masthead follows the action site's, and the FIPS
        // decision with it.
        if (!OptionsManager::The().SetActionMasthead(file) || !RefreshCryptographyForNewMasthead()) {
            EMsg::ReplaceMastheadFailed();
            return nullptr;
        }
    }
    if (site.IsMasterActionSite() || installedMasthead) TakeActionSiteMasthead(file, masthead, site.SiteLocator());
    StoreSiteMasthead(site, file);
    site.SetSiteLocator(masthead.GatherURL());
    site.SetAuthorized();
    site.TakeMastheadText(masthead.From(), SiteMastheadFactsOf(masthead));
    site.SetPublisherRepeat(PublisherRepeat(masthead));
    UIConnect::UpdateSite(site);
    AdvicePool::RaiseSiteChange();
    return &site;
}

// An operator or custom site: the one with its URL as it is, else a new one.
Site* SubscribeDerivedSite(const Masthead& masthead, AddSite& adding) {
    Site* site = nullptr;
    try {
        if (Site* found = Site::FindSite(adding.SiteURL())) return found;
        site = adding.GetSite();
        if (!site) return nullptr;
        MarkSubscribed(*site, masthead);
        UIConnect::NewSite(*site);
        return site;
    } catch (const std::exception&) {
        ReportFailureByKind();
        if (site) AdvicePool::DeleteSite(*site);
        return nullptr;
    }
}

}  // namespace

bool LoadActionSiteMasthead(Masthead& masthead, const FileLocation& file) {
    if (!LoadAndCheck(file, masthead, Relevance::cJudged)) return false;
    if (masthead.Type() != cActionSite) {
        EMsg::MastheadIncompatible();
        return false;
    }
    return true;
}

Site* AddSiteFromMasthead(const FileLocation& mastheadFile, bool installedMasthead) {
    Masthead masthead;
    if (!LoadAndCheck(mastheadFile, masthead, Relevance::cJudged)) return nullptr;
    if (Site* found = FindSiteOf(masthead)) return RefreshSite(*found, mastheadFile, masthead, installedMasthead);
    return SubscribeNewSite(mastheadFile, masthead, installedMasthead);
}

Site* AddOperatorSiteFromMasthead(const FileLocation& actionMastheadFile, const char* operatorName,
                                  unsigned long sequenceNumber) {
    Masthead masthead;
    if (!LoadAndCheck(actionMastheadFile, masthead, Relevance::cIgnored)) return nullptr;
    AddSite adding(masthead, operatorName, sequenceNumber);
    return SubscribeDerivedSite(masthead, adding);
}

Site* AddCustomSiteFromMasthead(const FileLocation& actionMastheadFile, const char* name) {
    Masthead masthead;
    if (!LoadAndCheck(actionMastheadFile, masthead, Relevance::cIgnored)) return nullptr;
    AddSite adding(masthead, name);
    return SubscribeDerivedSite(masthead, adding);
}

void ApplyActionSiteMasthead(const Masthead& masthead) {
    OptionsManager& options = OptionsManager::The();
    options.SetRegistrationUrl(Stringy(masthead.RegistrationURL().TextWithFragment()));
    options.SetReportUrl(Stringy(masthead.ReportURL().TextWithFragment()));
    options.SetMirrorGatherUrl(Stringy(masthead.MirrorGatherURL().TextWithFragment()));
    options.SetMirrorDownloadUrl(Stringy(masthead.MirrorDownloadURL().TextWithFragment()));
    options.ResetActionLockOmit();
    for (const Stringy& site : masthead.ActionLockOmitSites()) options.SetActionLockOmitSite(site.CString());
    options.SetActionLockController(masthead.ActionLockController().CString());
    options.SetActionLockInitialMastheadValue(masthead.ActionLockInitial().CString());
}

void ResolveOperatorSites() {
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (!actionSite) return;
    mastheadOperatorSetManager.ResolveOperatorSites(UnixPlatform::ActionMasthead(), actionSite->SiteLocator());
}

bool ExistsMatchingSite(uint32_t urlChecksum) {
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (SiteUrlChecksum(*site) == urlChecksum) return true;
    }
    return false;
}

bool GetInspectorSystemData(InspectorSystemData* data) {
    if (!data) return false;
    data->actionLockController = OptionsManager::The().GetActionLockController();
    return true;
}
