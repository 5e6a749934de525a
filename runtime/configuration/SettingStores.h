// The process's setting stores, each made on first use (safe when two
// threads make the first call at once) and living until the process ends.
//   UnixPlatform::ZIVSettingStore        dated, "Software\Tavrel\VornixClient\Settings"
//   UnixPlatform::ZIVSitesStore          dated, "Software\Tavrel\VornixClient\Settings\Sites"
//   ZIVClientSettingStore                option section of subsection "Client" of ZIVSettingStore
//   ZIVAdministratorsSettingStore        ... "Administrators"
//   ZIVCustomSiteSettingStore            ... "CustomSites"
//   ZIVUserOrMachineSettingStore         ... "UserOrMachine"
//   UnixPlatform::ZIVGlobalOptionStore   plain keys, "Software\Tavrel\VornixClient\GlobalOptions"
//   UnixPlatform::ZIVServerClientRegister          "Software\Tavrel\VornixClient\ClientRegister"
//   UnixPlatform::GatherServiceSettingStore        "Software\Tavrel\Vornix Server\GatherService"
//   UnixPlatform::PropServerSettingStore           "Software\Tavrel\Vornix Server\PropServer"
#pragma once

#include "runtime/configuration/SubsectionStore.h"
#include "runtime/configuration/UnixSettingStore.h"
#include "runtime/configuration/UnixZIVSubsectionStore.h"
#include "runtime/configuration/ZIVSubsectionSettings.h"

// The option section over a subsection of the dated store.
using ZIVDatedSubsectionStore = ZIVSubsectionSettings<SettingStore<UnixSettingIterator>>;

inline constexpr char cClientSubsection[] = "Client";

namespace UnixPlatform {

UnixSettingStore& ZIVSettingStore();
UnixSettingStore& ZIVSitesStore();
UnixZIVSubsectionStore& ZIVGlobalOptionStore();
UnixZIVSubsectionStore& ZIVServerClientRegister();
UnixZIVSubsectionStore& GatherServiceSettingStore();
UnixZIVSubsectionStore& PropServerSettingStore();

}  // namespace UnixPlatform

ZIVDatedSubsectionStore& ZIVClientSettingStore();
ZIVDatedSubsectionStore& ZIVAdministratorsSettingStore();
ZIVDatedSubsectionStore& ZIVCustomSiteSettingStore();
ZIVDatedSubsectionStore& ZIVUserOrMachineSettingStore();
