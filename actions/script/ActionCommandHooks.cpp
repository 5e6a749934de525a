#include "actions/script/ActionCommandHooks.h"

namespace {

void QueueNothing(ClientCommandID, uint32_t, uint32_t) {}
bool ClockNotSet() { return false; }
void NoReaderToExtract(const FileLocation&, const FileLocation&) { throw NoArchiveReader(); }
std::string NoArchiveManager(uint64_t) { return "Archive manager not available"; }
void NoUnsubscribeReport(const Site*) {}
void NoOperatorSites() {}
Site* NoSiteFromMasthead(const FileLocation&) { return nullptr; }

}  // namespace

constinit const ActionCommandHooks ActionCommandHooks::cDefaults{
    .SetActionCommand = QueueNothing,
    .SyncToServerTime = ClockNotSet,
    .ExtractArchive = NoReaderToExtract,
    .ArchiveNow = NoArchiveManager,
    .UnsubscribeSite = NoUnsubscribeReport,
    .ResolveOperatorSites = NoOperatorSites,
    .AddSiteFromMasthead = NoSiteFromMasthead,
};
