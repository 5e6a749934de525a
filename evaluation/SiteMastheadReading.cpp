#include "evaluation/SiteMastheadReading.h"

#include "evaluation/content/AdviceListReceiver.h"
#include "evaluation/guards/GuardReceiver.h"
#include "sites/masthead/Masthead.h"

SiteMastheadFacts ReadSiteMasthead(const FileLocation& mastheadFile) {
    std::unique_ptr<GuardReceiverBase> guard = MakeMastheadGuard();
    Masthead masthead;
    masthead.Load(mastheadFile, mastheadFile, *guard);
    return SiteMastheadFactsOf(masthead);
}

SiteMastheadFacts SiteMastheadFactsOf(const Masthead& masthead) {
    SiteMastheadFacts facts;
    facts.relevant = masthead.Relevant();
    facts.gatherURL = masthead.GatherURL();
    facts.organization = masthead.Organization();
    facts.organizationCommonName = masthead.OrganizationCommonName();
    facts.type = masthead.Type();
    return facts;
}

std::unique_ptr<GuardReceiverBase> MakeMastheadGuard() {
    if (AdviceListReceiver::context) return std::make_unique<GuardReceiver>(AdviceListReceiver::context);
    return std::make_unique<GuardReceiverBase>();
}
