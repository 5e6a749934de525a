#include "actions/downloads/SelectDownloadModule.h"

#include <cstdint>

#include "actions/downloads/DownloadConfiguration.h"
#include "foundation/strings/Stringy.h"
#include "runtime/options/OptionsManager.h"
#include "transport/http/requests/Download.h"
#include "transport/http/downloads/HttpGet.h"
#include "transport/http/requests/HttpRequest.h"

void SelectDownloadModule() {
    OptionsManager& options = OptionsManager::The();
    uint32_t sourcePort = options.GetRedirectionSourcePort();
    uint32_t destinationPort = options.GetRedirectionDestPort();
    Download::SetPortRedirectionTunnel(sourcePort, destinationPort);
    Stringy certificateFile;
    options.GetCertFile(certificateFile);
    OverrideHttps(certificateFile.CString());
    HttpOverrideHttps(certificateFile.CString());
    DownloadConfiguration::SetPortRedirectionTunnel(sourcePort, destinationPort);
}
