// GatherCommand: one site-version line of a command poll's answer: gather the
// site at siteUrl up to version. multiVersion is false for a "siteversion"
// line and the line's flag for a "hasiteversion" line. A plain value.
#pragma once

#include <cstdint>

#include "foundation/strings/Stringy.h"

struct GatherCommand {
    Stringy siteUrl;
    uint32_t version = 0;
    bool multiVersion = false;

    friend bool operator==(const GatherCommand& a, const GatherCommand& b) {
        return a.siteUrl == b.siteUrl && a.version == b.version && a.multiVersion == b.multiVersion;
    }
};
