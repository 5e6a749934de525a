#include "agent/ServiceLoop.h"

#include "reporting/uploads/UploadManager.h"

// SKELETON: the service-loop helper replaces these bodies.
void RunServiceLoop(ServiceLoopState&) {}
bool CanGatherNow(const Instant&) { return false; }
void EnforceQuietWindow() {}
void ApplyUploadManagerSettings(UploadManager&) {}
void UpdateClientProcessTable(bool) {}
