// InstallDownloadRelayHooks: agent start-up wires the relay query
// (agent/relay/DownloadsAvailable.h) into the download pending list's table
// (actions/downloads/DownloadRelayHooks.h). The free-slot test stays as it
// is. Main thread, before the service loop; calling it again changes
// nothing. Tests that want the real wiring call it inside a
// HookOverride<DownloadRelayHooks>.
#pragma once

void InstallDownloadRelayHooks();
