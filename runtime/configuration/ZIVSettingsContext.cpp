#include "runtime/configuration/ZIVSettingsContext.h"

#include "runtime/configuration/SettingStores.h"

SettingStore<UnixSettingIterator>& ZIVSettingsContext::Settings() { return UnixPlatform::ZIVSettingStore(); }
