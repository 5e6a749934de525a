// Small platform services of the agent's process: the storage and library
// folders taken from the global options at start-up, and the service-loop
// hooks that have nothing to do on this platform (the tunnel settings of the
// download module are handed over in actions/downloads/SelectDownloadModule.h). Main
// thread only.
#pragma once

#include <cstdint>

// When the global option "StoragePath" holds a path, makes it the storage
// root and then the option "LibPath" (or its default) the library root;
// otherwise both roots become the platform defaults ("/var/opt/ZIVClient",
// "/opt/ZIVClient/ZIVLib"), whatever library path is configured.
void PlatformStoragePathSetup();

// Nothing to give back to the system here.
inline void FlushWorkingSet() {}
// Nothing to adjust here; 0.
inline uint32_t AdjustStackLimit(uint32_t limit) {
    (void)limit;
    return 0;
}
