#include "crypto/masthead/MastheadHeaderSet.h"

void MastheadHeaderSet::Clear() {
    for (Text* text : {&organizationCommonName, &organization, &from, &subject, &webPage, &bbs, &location, &gatherURL,
                       &siteName, &absoluteDirectory, &date, &reportURL, &mirrorGatherURL, &mirrorDownloadURL,
                       &registrationURL, &currentOmit}) {
        text->Clear();
    }
    assertion.Clear();
    codicil.Clear();
    actionLockController.Clear();
    actionLockInitial.Clear();
    relevanceText.clear();
    omitSites.clear();
    updatePeriod = cDefaultUpdatePeriod;
    serialNumber = 0;
    versionComparison = VersionComparison::cNone;
    uniqueSiteID = 0;
    requireFips = 0;
}

void MastheadHeaderSet::FlushOmit() {
    if (currentOmit.IsEmpty()) return;
    omitSites.emplace_back(currentOmit.Value());
    currentOmit.Clear();
}

uint32_t MastheadHeaderSet::GetOmitCount() {
    FlushOmit();
    return static_cast<uint32_t>(omitSites.size());
}

Stringy MastheadHeaderSet::GetOmit(uint32_t index) {
    FlushOmit();
    return omitSites.at(index);
}
