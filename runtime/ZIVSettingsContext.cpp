#include "runtime/ZIVSettingsContext.h"

#include "runtime/SettingStores.h"

SettingStore<UnixSettingIterator>& ZIVSettingsContext::Settings() { return UnixPlatform::ZIVSettingStore(); }
