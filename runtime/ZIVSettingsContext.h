// ZIVSettingsContext: the part of the relevance-engine context that hands
// the dated setting store to the inspectors. Owned by whoever builds the
// context; Settings may be called from any thread.
#pragma once

#include "runtime/SettingStore.h"
#include "runtime/UnixSettingIterator.h"

class ZIVSettingsContext {
public:
    virtual ~ZIVSettingsContext() = default;
    // UnixPlatform::ZIVSettingStore.
    virtual SettingStore<UnixSettingIterator>& Settings();
};
