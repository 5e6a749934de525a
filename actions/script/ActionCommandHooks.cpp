#include "actions/script/ActionCommandHooks.h"

namespace {

void QueueNothing(ClientCommandID, uint32_t, uint32_t) {}
bool ClockNotSet() { return false; }
void NoReaderToExtract(const FileLocation&, const FileLocation&) { throw NoArchiveReader(); }
std::string NoArchiveManager(uint64_t) { return "Archive manager not available"; }
void NoReport() {}
void NoUnsubscribeReport(const Site*) {}
void NoOperatorSites() {}
Site* NoSiteFromMasthead(const FileLocation&) { return nullptr; }

}  // namespace

const ActionCommandHooks& ActionCommandHooks::Defaults() {
    static const ActionCommandHooks defaults{
        .SetActionCommand = QueueNothing,
        .SyncToServerTime = ClockNotSet,
        .ExtractArchive = NoReaderToExtract,
        .ArchiveNow = NoArchiveManager,
        .ForceColumnUpdate = NoReport,
        .UnsubscribeSite = NoUnsubscribeReport,
        .ResolveOperatorSites = NoOperatorSites,
        .AddSiteFromMasthead = NoSiteFromMasthead,
    };
    return defaults;
}

ActionCommandHooks& ActionCommandHooks::The() {
    static ActionCommandHooks hooks = Defaults();
    return hooks;
}
