// ApplyUploadManagerSettings of agent/ServiceLoop.h: the upload manager's
// client settings ("_ZIVClient_UploadManager_" + name), read each time.
#include "agent/ServiceLoop.h"
#include "reporting/uploads/UploadManager.h"
#include "runtime/configuration/ConfigurationNumber.h"
#include "runtime/configuration/ConfigurationString.h"

namespace {

constexpr char cProduct[] = "ZIVClient";
constexpr char cSection[] = "UploadManager";

}  // namespace

void ApplyUploadManagerSettings(UploadManager& uploadManager) {
    if (!uploadManager.Paused()) return;
    const ConfigurationString parentURL(cConfigurationClientSetting, cProduct, cSection, "ParentURL",
                                        UploadManager::cDefaultParentURL);
    const ConfigurationNumber chunkSize(cConfigurationClientSetting, cProduct, cSection, "ChunkSize",
                                        UploadManager::cDefaultChunkSize);
    const ConfigurationNumber64 throttle(cConfigurationClientSetting, cProduct, cSection, "ThrottleKBPS", 0);
    const ConfigurationNumber cleanupHours(cConfigurationClientSetting, cProduct, cSection, "CleanupHours",
                                           UploadManager::cDefaultCleanupHours);
    uploadManager.SetParentURL(parentURL.Value());
    uploadManager.SetChunkSize(chunkSize.Value());
    uploadManager.SetThrottleKBPS(throttle.Value());
    uploadManager.SetCleanupHours(cleanupHours.Value());
}
