#include "agent/relay/RelayQueries.h"

#include "agent/relay/ITClientHeaderHandler.h"
#include "formats/url/URL.h"
#include "formats/url/URLInfo.h"
#include "foundation/lifetime/ProcessWide.h"
#include "runtime/control/ControlManager.h"
#include "runtime/logs/Log.h"
#include "runtime/options/OptionsManager.h"
#include "sites/GatherManager.h"
#include "sites/masthead/ConstDataToUint32.h"
#include "transport/http/messages/AuthenticationHandler.h"
#include "transport/http/Transport.h"

namespace {

constexpr const char cStatusHeader[] = "x-tavrel-itclient-status:";
constexpr const char cGatherUrlHeader[] = "x-kestle-site-gather-url:";
constexpr const char cComputerIdHeader[] = "x-tavrel-itclient-getcomputerid-result:";
constexpr const char cDescendantHeader[] = "x-tavrel-itclient-isdescendant-result:";

// "<scheme>://<authority>/<registration path>?RequestType=<type>".
Stringy QueryUrl(const URLInfo& siteUrl, ConstData authority, const char* requestType) {
    Stringy url(siteUrl.Scheme());
    url += "://";
    url += authority;
    url += "/";
    url += OptionsManager::The().PathToRegistrationRelayCGI();
    url += "?RequestType=";
    url += requestType;
    return url;
}

bool Send(const Stringy& url, ITClientHeaderHandler& headers) {
    int count = 0;
    const TransportStatus status = Transport::GetURL(URL(url.AsConstData()), FileLocation(), count, headers,
                                                     RelayQueryAuthentication(), nullptr, nullptr,
                                                     &RelayQueryStopRequested);
    return status.GetSuccess();
}

void LogLine(const Stringy& text) { Log::MakeEntry(text.CString()); }

}  // namespace

AuthenticationHandler& RelayQueryAuthentication() {
    static ProcessWide<AuthenticationHandler> handler;
    const OptionsManager& options = OptionsManager::The();
    handler->Set(options.GetProxyUser().CString(), options.GetProxyPass().CString(), nullptr, nullptr,
                options.GetProxyServer().CString(), options.GetProxyPort());
    return *handler;
}

bool RelayQueryStopRequested() { return ControlManager::The().GetStopRequest(); }

bool ReadRelayInfoAnswer(const Stringy& status, const Stringy& gatherUrl, ConstData siteUrl, bool& downloads,
                         bool& control, const char*& logText) {
    downloads = control = false;
    if (status.IsEmpty()) {
        logText = "GetURL failed";
        return false;
    }
    if (gatherUrl.IsEmpty()) {
        downloads = true;
        logText = "Downloads = true, Control = false";
        return true;
    }
    if (gatherUrl.EqualIgnoringCase(Stringy(siteUrl))) {
        downloads = control = true;
        logText = "Downloads = true, Control = true";
        return true;
    }
    logText = "Mismatched gather url";
    return false;
}

bool ReadDescendantAnswer(const Stringy& value) { return !value.EqualIgnoringCase(Stringy("false")); }

bool GetRelayInfo(const ConstData& address, const URLInfo& siteUrl, bool& downloads, bool& control) {
    downloads = control = false;
    if (address.IsEmpty()) return false;
    const Stringy url = QueryUrl(siteUrl, address, "Version");
    ITClientHeaderHandler headers(GatherManager::cAgentName, {cStatusHeader, cGatherUrlHeader});
    LogLine("GetRelayInfo: checking '" + url + "'");
    const bool sent = Send(url, headers);
    const char* logText = "GetURL failed";
    const bool answer = sent && ReadRelayInfoAnswer(headers.Captured(0), headers.Captured(1),
                                                    siteUrl.TextWithFragment(), downloads, control, logText);
    LogLine(Stringy("GetRelayInfo: ") + logText);
    return answer;
}

uint32_t GetIdOfRelay(const ConstData& address, const URLInfo& siteUrl) {
    if (address.IsEmpty()) {
        LogLine("GetIdOfRelay: Empty address");
        return 0;
    }
    const Stringy url = QueryUrl(siteUrl, address, "GetComputerID");
    ITClientHeaderHandler headers(GatherManager::cAgentName, {cComputerIdHeader});
    LogLine("GetIdOfRelay: checking '" + url + "'");
    if (!Send(url, headers)) {
        LogLine("GetIdOfRelay: GetURL failed");
        return 0;
    }
    const Stringy& value = headers.Captured(0);
    if (value.IsEmpty()) {
        LogLine("GetIdOfRelay: Missing computer id header");
        return 0;
    }
    LogLine("GetIdOfRelay: id = " + value);
    return ConstDataToUint32(value.AsConstData());
}

bool IsDencendant(uint32_t computerId, const URLInfo& siteUrl) {
    Stringy authority("127.0.0.1");
    if (siteUrl.HasPort()) {
        authority += ":";
        authority += Stringy(static_cast<unsigned long>(siteUrl.Port()));
    }
    Stringy url = QueryUrl(siteUrl, authority.AsConstData(), "IsDescendant");
    url += "&ComputerID=";
    url += Stringy(static_cast<unsigned long>(computerId));
    ITClientHeaderHandler headers(GatherManager::cAgentName, {cDescendantHeader});
    LogLine("IsDencendant: checking '" + url + "'");
    if (!Send(url, headers)) {
        LogLine("IsDencendant: GetURL failed");
        return true;
    }
    const Stringy& value = headers.Captured(0);
    if (value.IsEmpty()) {
        LogLine("IsDencendant: Missing decendant header");
        return true;
    }
    const bool answer = ReadDescendantAnswer(value);
    LogLine(answer ? "IsDencendant: returning true" : "IsDencendant: returning false");
    return answer;
}
