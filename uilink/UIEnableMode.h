// UIEnableMode: whether the I/O manager runs notification programs, from the
// ActionManager UIEnableMode setting: every session, local sessions only, or
// none. A plain value.
#pragma once

#include <cstdint>

enum class UIEnableMode : uint32_t {
    All = 0,
    Local = 1,
    None = 2,
};
