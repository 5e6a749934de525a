#include "agent/hooks/DownloadRelayHooks.h"

#include "actions/downloads/DownloadRelayHooks.h"
#include "agent/relay/DownloadsAvailable.h"

void InstallDownloadRelayHooks() { DownloadRelayHooks::The().DownloadsAvailable = &DownloadsAvailable; }
