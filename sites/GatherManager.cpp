#include "sites/GatherManager.h"

#include "foundation/streams/ChecksumReceiver.h"
#include "sites/Site.h"

GatherManager& GatherManager::The() {
    static GatherManager manager;
    return manager;
}

void GatherManager::TriggerNonTimerRetry() {
    for (Site* site = Site::list; site; site = site->Next()) site->SetNonTimerGather(true);
    m_nonTimerRetryDue = true;
}

namespace {

uint32_t UrlChecksum(const Site& site) {
    ChecksumReceiver checksum;
    checksum.Start();
    checksum.Receive(site.UrlText().AsConstData());
    return checksum.Checksum();
}

}  // namespace

bool GatherManager::WouldGatherMatchingSites(bool& found, uint32_t version, bool multiVersion,
                                             uint32_t urlChecksum) const {
    found = false;
    bool wouldGather = false;
    for (const Site* site = Site::list; site; site = site->Next()) {
        if (UrlChecksum(*site) != urlChecksum) continue;
        uint32_t siteVersion = multiVersion ? CRC(WithoutTrailingZeroes(site->GetManyVersion())) : site->GetVersion();
        if (siteVersion == version) {
            found = true;
        } else {
            wouldGather = true;
        }
    }
    return wouldGather;
}
