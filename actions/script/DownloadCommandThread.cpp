#include "actions/script/DownloadCommandThread.h"

#include <string>
#include <string_view>

#include "actions/script/ThreadCommandState.h"
#include "foundation/strings/PathParts.h"
#include "runtime/control/ThreadKiller.h"
#include "runtime/files/FileItem.h"
#include "runtime/files/FileUtilities.h"
#include "transport/http/messages/HeaderHandler.h"
#include "transport/http/Transport.h"

namespace {

// The agent text of the request, by which the relay knows whom to throttle.
constexpr char cAgentText[] = "Tavrel ZIVClient";

bool GoOnWithProgress(unsigned long) { return true; }
bool GoOnWithMessage(const char*) { return true; }
bool StopRequested() { return ThreadKiller::m_kill.load(); }

// The target's length, cut to its low 32 bits; 0 when nothing is there.
uint32_t TargetLength(const FileLocation& target) {
    FileItem item;
    if (!item.TryToGet(target)) return 0;
    return static_cast<uint32_t>(item.Length());
}

// The request lines that let the relay throttle the transfer.
void PrepareHeaders(const ThreadCommandState& state, HeaderHandler& headers) {
    headers.m_limitBytesPerSecond = state.downloadLimit;
    headers.m_throttleGroup = state.throttleGroup;
    headers.m_dynamicThrottle = state.dynamicThrottleEnabled;
    headers.m_dynamicMaxBytesPerSecond = state.dynamicThrottleMaximum;
    headers.m_dynamicMinBytesPerSecond = state.dynamicThrottleMinimum;
    headers.m_dynamicPercentage = state.dynamicThrottlePercentage;
}

// Whether the answer announced a length other than what arrived. A body
// cut short counts even when the transport reported the cut as its own
// failure, as long as the server had answered 2xx: the file is incomplete
// either way, and that is a canceled download, not a server's refusal.
bool AnnouncedLengthDiffers(const HeaderHandler& headers, const TransportStatus& status, uint32_t length) {
    const bool announced = headers.m_zeroLength || headers.m_contentLength != 0;
    if (!announced || headers.m_contentLength == length) return false;
    const bool answeredOk = headers.m_httpStatus >= 200 && headers.m_httpStatus < 300;
    return status.GetSuccess() || answeredOk;
}

}  // namespace

void DownloadCommandThread(void*) {
    ThreadCommandState& state = ThreadCommandState::The();
    state.downloadedLength = 0;
    try {
        FileUtilities::ForceNonexistence(state.downloadTarget);
    } catch (...) {
        // Whatever kept the old file there, CleanUp reports it as such.
        state.removeFailed = true;
        return;
    }
    try {
        // A site whose files all come at run time has no download folder yet.
        const std::string_view folder = SplitAtLastSlash(state.downloadTarget.FullPathName()).directory;
        if (!folder.empty()) FileUtilities::ForceDirectoryExistence(FileLocation(std::string(folder).c_str()));
    } catch (...) {
        // The fetch then fails on the target and reports that itself.
    }
    HeaderHandler headers(cAgentText);
    PrepareHeaders(state, headers);
    try {
        int reserved = -1;
        state.downloadStatus = Transport::GetURL(state.downloadURL, state.downloadTarget, reserved, headers,
                                                 state.downloadCredentials, &GoOnWithProgress, &GoOnWithMessage,
                                                 &StopRequested);
        state.downloadedLength = TargetLength(state.downloadTarget);
        if (AnnouncedLengthDiffers(headers, state.downloadStatus, state.downloadedLength))
            state.downloadStatus = TransportStatus::UserCanceled();
    } catch (...) {
        // Whatever ends the fetch early (memory included) leaves an
        // unfinished file: the download counts as canceled.
        state.downloadedLength = TargetLength(state.downloadTarget);
        state.downloadStatus = TransportStatus::UserCanceled();
    }
}
