// ZIVSettingsContext: the part of the relevance-engine context that hands
// the dated setting store to the inspectors. Owned by whoever builds the
// context; Settings may be called from any thread.
#pragma once

#include "runtime/configuration/SettingStore.h"
#include "runtime/configuration/UnixSettingIterator.h"

class ZIVSettingsContext {
public:
    virtual ~ZIVSettingsContext() = default;
    // UnixPlatform::ZIVSettingStore.
    virtual SettingStore<UnixSettingIterator>& Settings();
};
