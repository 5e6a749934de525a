#include "agent/ServiceLoopSteps.h"

#include "reporting/uploads/UploadManager.h"
#include "runtime/control/ControlManager.h"
#include "runtime/options/OptionsManager.h"
#include "transport/http/messages/AuthenticationHandler.h"

namespace {

// The wait for the worker's acknowledgement of a pause.
constexpr uint32_t cPauseWaitSeconds = 1;

}  // namespace

void SetProxyAuthentication(AuthenticationHandler& auth) {
    const OptionsManager& options = OptionsManager::The();
    auth.Set(options.GetProxyUser().CString(), options.GetProxyPass().CString(), nullptr, nullptr,
             options.GetProxyServer().CString(), options.GetProxyPort());
}

void TakeNewProxySettings(AuthenticationHandler& auth, UploadManager* uploadManager) {
    if (!OptionsManager::The().RefreshCommunicationControls()) return;
    SetProxyAuthentication(auth);
    if (uploadManager && !uploadManager->Paused()) uploadManager->Pause(cPauseWaitSeconds);
}

bool EndLoop(unsigned reason) {
    ControlManager::The().SetStopRequest(reason);
    return false;
}

bool StopRequested() { return ControlManager::The().GetStopRequest(); }
