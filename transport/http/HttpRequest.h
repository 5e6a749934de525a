// Process-wide settings of the request-style HTTP client (the one the
// download module uses). Written by the agent's start-up on the main thread
// before any request; read by the request workers; not locked.
#pragma once

#include "foundation/strings/Stringy.h"

// Stores the CA file that verifies this client's TLS servers; an empty or
// null name means the TLS library's default trust locations.
void OverrideHttps(const char* certificateFile);
// The stored CA file name ("" when none).
const Stringy& HttpsCertificateFile();
