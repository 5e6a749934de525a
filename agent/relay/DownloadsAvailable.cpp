#include "agent/relay/DownloadsAvailable.h"

#include "actions/downloads/DownloadConfiguration.h"
#include "agent/relay/ITClientHeaderHandler.h"
#include "agent/relay/RelayQueries.h"
#include "formats/url/HideURLCredentials.h"
#include "formats/url/URL.h"
#include "runtime/control/ControlManager.h"
#include "runtime/files/FileItem.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/storage/FileRemover.h"
#include "runtime/storage/TemporaryFileLocation.h"
#include "sites/GatherManager.h"
#include "transport/http/Transport.h"

namespace {

// The body of a source that holds the download: one byte.
constexpr uint64_t cAvailableAnswerBytes = 1;

// What one source said.
struct SourceAnswer {
    bool available = false;
    // Any HTTP status outside 500..599.
    bool definite = false;
};

SourceAnswer AskSource(const Stringy& base, uint64_t actionId) {
    const Stringy url = base + "/" + Stringy(static_cast<unsigned long long>(actionId)) + "/0";
    Log::MakeEntry(("DownloadsAvailable: checking for '" + HideURLCredentials(url.AsConstData()) + "'").c_str());

    FileLocation body;
    TemporaryClientDataFileLocation(body, "itc");
    FileRemover remover(body);
    // The relay's status line is asked for like every relay query's; only the
    // HTTP status and the body's length decide.
    ITClientHeaderHandler headers(GatherManager::cAgentName, {"x-tavrel-itclient-status:"});
    // A one-byte body means available, any other none: nothing past that
    // byte needs to reach the disk.
    headers.m_bodyByteLimit = cAvailableAnswerBytes;
    int count = 0;
    const TransportStatus status = Transport::GetURL(URL(url.AsConstData()), body, count, headers,
                                                     RelayQueryAuthentication(), nullptr, nullptr,
                                                     &RelayQueryStopRequested);

    SourceAnswer answer;
    answer.definite = headers.m_httpStatus != 0 && (headers.m_httpStatus < 500 || headers.m_httpStatus > 599);
    FileItem item;
    answer.available =
        status.GetSuccess() && item.TryToGet(body) && item.IsFile() && item.Length() == cAvailableAnswerBytes;
    const Stringy id(static_cast<unsigned long long>(actionId));
    const char* said = answer.available ? "true" : "false";
    Log::MakeEntry((Stringy("DownloadsAvailable: ") + said + " (action id " + id + ")").CString());
    EMsg::ActionDebugMessage(actionId, answer.available ? "DownloadAvailable(true)" : "DownloadAvailable(false)");
    return answer;
}

}  // namespace

bool DownloadsAvailable(uint64_t actionId, DownloadConfiguration& configuration) {
    OptionsManager& options = OptionsManager::The();
    if (options.GetDownloadDirect()) {
        configuration.SetMirrorUrl(Stringy(), 0);
        return true;
    }
    bool definite = false;
    if (!ControlManager::The().IsUnregistered()) {
        Stringy local;
        options.BuildLocalDownloadRelayUrl(local);
        if (!local.IsEmpty()) {
            // The local relay is the only source: no other and no direct fetch.
            if (!AskSource(local, actionId).available) return false;
            configuration.SetMirrorUrl(local, actionId);
            return true;
        }
        Stringy sources[3] = {options.PrimaryDownloadRelayUrl(), options.SecondaryDownloadRelayUrl()};
        if (!options.DownloadMirrorBypass()) sources[2] = options.MirrorDownloadUrl();
        for (const Stringy& source : sources) {
            if (definite) break;
            if (source.IsEmpty()) continue;
            const SourceAnswer answer = AskSource(source, actionId);
            if (answer.available) {
                configuration.SetMirrorUrl(source, actionId);
                return true;
            }
            definite = answer.definite;
        }
    }
    if (options.GetDownloadDirectOnFail() && !definite) {
        configuration.SetMirrorUrl(Stringy(), 0);
        return true;
    }
    return false;
}
