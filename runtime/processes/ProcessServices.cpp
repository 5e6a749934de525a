#include "runtime/processes/ProcessServices.h"

#include "foundation/strings/Stringy.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/options/PlatformSettings.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/storage/StoragePath.h"

namespace {

constexpr char cStoragePathOption[] = "StoragePath";

}  // namespace

void PlatformStoragePathSetup() {
    bool found = false;
    FileLocation configured = UnixPlatform::ZIVGlobalOptionStore().GetFileLocation(cStoragePathOption, found);
    if (!found || configured.IsEmpty()) {
        // A library path alone does not move the library away from a
        // storage tree at its default place.
        StoragePath::SetStorageLocation(UnixPlatform::GetDefaultStorageLocation());
        StoragePath::SetLibLocation(UnixPlatform::GetDefaultLibLocation());
        return;
    }
    StoragePath::SetStorageLocation(OptionsManager::The().StorageLocation());
    const FileLocation& library = OptionsManager::The().LibLocation();
    if (!library.IsEmpty()) StoragePath::SetLibLocation(library);
}
