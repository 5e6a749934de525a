#include "actions/downloads/DownloadRelayHooks.h"

#include "actions/downloads/ClientDownloadManager.h"

namespace {

bool NotAvailable(uint64_t, DownloadConfiguration&) { return false; }
bool ClientJobOpen() { return ClientDownloadManager::The().JobOpen(); }

}  // namespace

constinit const DownloadRelayHooks DownloadRelayHooks::cDefaults{
    .DownloadsAvailable = NotAvailable,
    .DownloadJobOpen = ClientJobOpen,
};
