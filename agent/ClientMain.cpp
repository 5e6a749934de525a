#include "agent/ClientMain.h"

// SKELETON: the start-up helper replaces this body.
StopReason ClientMain(void*, Stringy&) { return 0; }
