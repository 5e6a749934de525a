#include "runtime/configuration/SettingStores.h"

namespace {

constexpr char cVornixClientPath[] = "Software\\Tavrel\\VornixClient";
constexpr char cVornixServerPath[] = "Software\\Tavrel\\Vornix Server\\";

}  // namespace

namespace UnixPlatform {

UnixSettingStore& ZIVSettingStore() {
    static UnixSettingStore store(0, ConstData(std::string(cVornixClientPath) + "\\Settings"));
    return store;
}

UnixSettingStore& ZIVSitesStore() {
    static UnixSettingStore store(0, ConstData(std::string(cVornixClientPath) + "\\Settings\\Sites"));
    return store;
}

UnixZIVSubsectionStore& ZIVGlobalOptionStore() {
    static UnixZIVSubsectionStore store(0, ConstData(std::string(cVornixClientPath) + "\\GlobalOptions"));
    return store;
}

UnixZIVSubsectionStore& ZIVServerClientRegister() {
    static UnixZIVSubsectionStore store(0, ConstData(std::string(cVornixClientPath) + "\\ClientRegister"));
    return store;
}

UnixZIVSubsectionStore& GatherServiceSettingStore() {
    static UnixZIVSubsectionStore store(0, ConstData(std::string(cVornixServerPath) + "GatherService"));
    return store;
}

UnixZIVSubsectionStore& PropServerSettingStore() {
    static UnixZIVSubsectionStore store(0, ConstData(std::string(cVornixServerPath) + "PropServer"));
    return store;
}

}  // namespace UnixPlatform

ZIVDatedSubsectionStore& ZIVClientSettingStore() {
    static ZIVDatedSubsectionStore& store = *new ZIVDatedSubsectionStore(UnixPlatform::ZIVSettingStore(), ConstData(cClientSubsection));
    return store;
}

ZIVDatedSubsectionStore& ZIVAdministratorsSettingStore() {
    static ZIVDatedSubsectionStore& store = *new ZIVDatedSubsectionStore(UnixPlatform::ZIVSettingStore(), ConstData("Administrators"));
    return store;
}

ZIVDatedSubsectionStore& ZIVCustomSiteSettingStore() {
    static ZIVDatedSubsectionStore& store = *new ZIVDatedSubsectionStore(UnixPlatform::ZIVSettingStore(), ConstData("CustomSites"));
    return store;
}

ZIVDatedSubsectionStore& ZIVUserOrMachineSettingStore() {
    static ZIVDatedSubsectionStore& store = *new ZIVDatedSubsectionStore(UnixPlatform::ZIVSettingStore(), ConstData("UserOrMachine"));
    return store;
}
