// The text that describes the exception being handled, for a log line.
#pragma once

#include <string>

// Called inside a handler: the what() of a standard exception, else "No
// diagnostic message available". Never throws for the handled exception.
std::string MakeDiagnosticMessage();
