#include "runtime/configuration/SettingStores.h"

#include "foundation/lifetime/ProcessWide.h"

namespace {

constexpr char cVornixClientPath[] = "Software\\Tavrel\\VornixClient";
constexpr char cVornixServerPath[] = "Software\\Tavrel\\Vornix Server\\";

}  // namespace

namespace UnixPlatform {

UnixSettingStore& ZIVSettingStore() {
    static ProcessWide<UnixSettingStore> store{0, ConstData(std::string(cVornixClientPath) + "\\Settings")};
    return *store;
}

UnixSettingStore& ZIVSitesStore() {
    static ProcessWide<UnixSettingStore> store{0, ConstData(std::string(cVornixClientPath) + "\\Settings\\Sites")};
    return *store;
}

UnixZIVSubsectionStore& ZIVGlobalOptionStore() {
    static ProcessWide<UnixZIVSubsectionStore> store{0, ConstData(std::string(cVornixClientPath) + "\\GlobalOptions")};
    return *store;
}

UnixZIVSubsectionStore& ZIVServerClientRegister() {
    static ProcessWide<UnixZIVSubsectionStore> store{0, ConstData(std::string(cVornixClientPath) + "\\ClientRegister")};
    return *store;
}

UnixZIVSubsectionStore& GatherServiceSettingStore() {
    static ProcessWide<UnixZIVSubsectionStore> store{0, ConstData(std::string(cVornixServerPath) + "GatherService")};
    return *store;
}

UnixZIVSubsectionStore& PropServerSettingStore() {
    static ProcessWide<UnixZIVSubsectionStore> store{0, ConstData(std::string(cVornixServerPath) + "PropServer")};
    return *store;
}

}  // namespace UnixPlatform

ZIVDatedSubsectionStore& ZIVClientSettingStore() {
    static ProcessWide<ZIVDatedSubsectionStore> store{UnixPlatform::ZIVSettingStore(), ConstData(cClientSubsection)};
    return *store;
}

ZIVDatedSubsectionStore& ZIVAdministratorsSettingStore() {
    static ProcessWide<ZIVDatedSubsectionStore> store{UnixPlatform::ZIVSettingStore(), ConstData("Administrators")};
    return *store;
}

ZIVDatedSubsectionStore& ZIVCustomSiteSettingStore() {
    static ProcessWide<ZIVDatedSubsectionStore> store{UnixPlatform::ZIVSettingStore(), ConstData("CustomSites")};
    return *store;
}

ZIVDatedSubsectionStore& ZIVUserOrMachineSettingStore() {
    static ProcessWide<ZIVDatedSubsectionStore> store{UnixPlatform::ZIVSettingStore(), ConstData("UserOrMachine")};
    return *store;
}
