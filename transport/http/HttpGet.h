// Process-wide settings of the handler-driven HTTP client (HttpGet). Written
// by the agent's start-up on the main thread before any request; not locked.
#pragma once

#include "foundation/strings/Stringy.h"

// Stores the CA file that verifies this client's TLS servers; an empty or
// null name means the TLS library's default trust locations.
void HttpOverrideHttps(const char* certificateFile);
// The stored CA file name ("" when none).
const Stringy& HttpGetCertificateFile();
