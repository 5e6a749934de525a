// Small platform services of the agent's process: the storage and library
// folders taken from the global options at start-up, and the service-loop
// hooks that have nothing to do on this platform. Main thread only.
#pragma once

#include <cstdint>

// When the global option "StoragePath" holds a path, makes it the storage
// root and then the option "LibPath" (or its default) the library root;
// otherwise both roots become the platform defaults ("/var/opt/ZIVClient",
// "/opt/ZIVClient/ZIVLib"), whatever library path is configured.
void PlatformStoragePathSetup();

// Hands the download module its tunnel settings: the redirection ports
// (_ZIVClient_Comm_TunnelRedirectionPort, ..._TunnelRedirectionDestinationPort)
// to both download configurations, a tunnel being on only when both are
// non-zero, and the tunnel certificate file (_ZIVClient_Comm_TunnelCertificate,
// "" when unset) to both HTTP clients. Once, at start-up.
void SelectDownloadModule();

// Nothing to give back to the system here.
inline void FlushWorkingSet() {}
// Nothing to adjust here; 0.
inline uint32_t AdjustStackLimit(uint32_t limit) {
    (void)limit;
    return 0;
}
