#include "agent/ClientInitialize.h"

// SKELETON: the start-up helper replaces these bodies.
bool Initialize() { return false; }
void InitializeClientUI(Site*, bool, bool) {}
void ApplyActionLocale() {}
