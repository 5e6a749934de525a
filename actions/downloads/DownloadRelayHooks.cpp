#include "actions/downloads/DownloadRelayHooks.h"

namespace {

bool NotAvailable(uint64_t, DownloadConfiguration&) { return false; }
bool NoJobOpen() { return false; }

}  // namespace

const DownloadRelayHooks& DownloadRelayHooks::Defaults() {
    static const DownloadRelayHooks defaults{
        .DownloadsAvailable = NotAvailable,
        .DownloadJobOpen = NoJobOpen,
    };
    return defaults;
}

DownloadRelayHooks& DownloadRelayHooks::The() {
    static DownloadRelayHooks hooks = Defaults();
    return hooks;
}
