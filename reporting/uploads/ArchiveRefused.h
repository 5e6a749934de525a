// ArchiveRefused: a build that must not send its archive (encryption asked
// for and not possible); what() is the refusal text, which the callers
// report.
#pragma once

#include "foundation/errors/ExceptionPL.h"

class ArchiveRefused : public ExceptionPL {
public:
    explicit ArchiveRefused(const char* text) : ExceptionPL(text) {}
    ZIV_EXCEPTION_NAME(ArchiveRefused)
};
