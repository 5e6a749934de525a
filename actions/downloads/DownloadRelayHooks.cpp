#include "actions/downloads/DownloadRelayHooks.h"

#include "actions/downloads/ClientDownloadManager.h"

namespace {

bool NotAvailable(uint64_t, DownloadConfiguration&) { return false; }
bool ClientJobOpen() { return ClientDownloadManager::The().JobOpen(); }

}  // namespace

const DownloadRelayHooks& DownloadRelayHooks::Defaults() {
    static const DownloadRelayHooks defaults{
        .DownloadsAvailable = NotAvailable,
        .DownloadJobOpen = ClientJobOpen,
    };
    return defaults;
}

DownloadRelayHooks& DownloadRelayHooks::The() {
    static DownloadRelayHooks hooks = Defaults();
    return hooks;
}
