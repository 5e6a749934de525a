// Test helper: an ActionGroupHeaderSet made by the real set maker from
// (name, value) fields, each value handed over in one piece the way the
// message reader hands over a one-line field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionGroupHeaderSet.h"
#include "actions/items/ActionGroupHeaderSetMaker.h"

namespace testsupport {

using GroupHeaderFields = std::vector<std::pair<std::string, std::string>>;

inline ActionGroupHeaderSet GroupHeaders(const GroupHeaderFields& fields) {
    ActionGroupHeaderSet set;
    ActionGroupHeaderSetMaker maker;
    maker(set).Reset();
    uint32_t index = 0;
    for (const auto& [name, value] : fields) StartReceiveAndEnd(maker.StartField(index++, name), value);
    maker.ReceiveEnd();
    return set;
}

}  // namespace testsupport
