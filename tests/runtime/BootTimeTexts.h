// The boot-time options as OptionsManager's getters give them, for the
// options tests: the text, or "<absent>" when the option is absent.
#pragma once

#include <string>

#include "foundation/strings/Stringy.h"
#include "runtime/options/OptionsManager.h"

namespace testoptions {

inline std::string Text(const Stringy& s) { return std::string(s.CString(), s.GetLength()); }

inline std::string BootTime() {
    Stringy text;
    return OptionsManager::The().GetBootTime(text) ? Text(text) : "<absent>";
}

inline std::string PostponedBootTime() {
    Stringy text;
    return OptionsManager::The().GetActionPostponedBootTime(text) ? Text(text) : "<absent>";
}

}  // namespace testoptions
