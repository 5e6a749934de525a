#include "agent/ClientShutdown.h"

// SKELETON: the start-up helper replaces these bodies.
void Uninitialize() {}
void SaveRevocations() {}
void CountRevocationError(const char*, const char*) {}
bool ResetClient(ClientMeasureLogger&) { return false; }
