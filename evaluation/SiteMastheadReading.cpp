#include "evaluation/SiteMastheadReading.h"

#include <memory>

#include "evaluation/AdviceListReceiver.h"
#include "evaluation/GuardReceiver.h"
#include "formats/mime/GuardReceiverBase.h"
#include "sites/masthead/Masthead.h"

SiteMastheadFacts ReadSiteMasthead(const FileLocation& mastheadFile) {
    std::unique_ptr<GuardReceiverBase> guard;
    if (AdviceListReceiver::context) {
        guard = std::make_unique<GuardReceiver>(AdviceListReceiver::context);
    } else {
        guard = std::make_unique<GuardReceiverBase>();
    }
    Masthead masthead;
    masthead.Load(mastheadFile, mastheadFile, *guard);
    SiteMastheadFacts facts;
    facts.relevant = masthead.Relevant();
    facts.gatherURL = masthead.GatherURL();
    facts.organization = masthead.Organization();
    facts.organizationCommonName = masthead.OrganizationCommonName();
    facts.type = masthead.Type();
    return facts;
}
