// The options manager's relay configuration: where the action site, the
// selected relay and the relay the agent registered through are, and the
// service URLs built from them. Main thread; the getters of the path and
// relay URL settings return copies and may be called from any thread.
#include "foundation/bytes/AsciiNumeral.h"
#include "runtime/options/ClientSettings.h"
#include "runtime/logs/EMsg.h"
#include "runtime/options/OptionsManager.h"
#include "runtime/logs/SecretText.h"
#include "runtime/configuration/SettingStores.h"
#include "runtime/configuration/SettingValueAccess.h"

namespace {

using Id = ClientSettingId;

constexpr const char* cSchemeSeparator = "://";
constexpr const char* cLocalHost = "127.0.0.1";
constexpr const char* cGatherQuery = "?url=";
// The buffer the date of "__RelaySelect_Automatic" is read into.
constexpr uint32_t cSettingDateBufferSize = 64;

void WriteSetting(Id id, const Stringy& text) { SetSettingValueString(SettingKey(id), text.CString()); }

// Relay addresses come from relays and settings; any user information in
// them stays out of the event-message file.
Stringy Loggable(const Stringy& text) { return RedactAddressCredentials(text.AsConstData()); }

// The catalogue marks these rows for reset, so an over-long value is
// rewritten as the empty text by the reader itself.
Stringy ReadRelayUrlSetting(Id id) {
    Stringy url;
    ReadTextSetting(id, url);
    return url;
}

}  // namespace

void OptionsManager::SetActionSiteInfo(std::optional<ConstData> scheme, ConstData authority,
                                       std::optional<uint32_t> port) {
    // Every part is made before any is kept.
    Stringy addrPort(authority);
    Stringy portText = port ? Stringy(MakeAsciiDecimalNumeral(*port).Text()) : m_actionSitePort;
    if (scheme) m_actionSiteScheme = Stringy(*scheme);
    m_actionSitePort = portText;
    m_actionSiteAddrPort = addrPort;
}

void OptionsManager::SetRelayControlServer(const char* url) {
    EMsg::RelaySelect("Setting control server", Loggable(Stringy(url)).CString());
    m_relayControlServer = url;
    if (!m_relayControlServer.IsEmpty() && m_relayControlServer[m_relayControlServer.GetLength() - 1] != '/') {
        m_relayControlServer += '/';
    }
}

// ---- the four outcomes of relay selection -------------------------------------------

void OptionsManager::SetConfigurationRoot() {
    m_rootServer = true;
    m_controlViaLocal = true;
    m_relaySelectAddrPort = Stringy();
    m_downloadsFromControlServer = true;
    SetPrimaryDownloadRelayUrl(Stringy(""));
    SetSecondaryDownloadRelayUrl(Stringy(""));
}

void OptionsManager::SetConfigurationMain(bool viaLocal) {
    m_rootServer = false;
    m_controlViaLocal = viaLocal;
    m_relaySelectAddrPort = m_actionSiteAddrPort;
    m_downloadsFromControlServer = true;
    BuildPrimaryRelayFromSelection();
}

void OptionsManager::SetConfigurationDownloadsOnly() {
    m_rootServer = false;
    m_controlViaLocal = false;
    m_relaySelectAddrPort = m_actionSiteAddrPort;
    m_downloadsFromControlServer = false;
    BuildPrimaryRelayFromSelection();
}

void OptionsManager::SetConfiguration(bool viaLocal, const Stringy& relayAddrPort) {
    m_rootServer = false;
    m_controlViaLocal = viaLocal;
    m_relaySelectAddrPort = relayAddrPort;
    m_downloadsFromControlServer = true;
    BuildPrimaryRelayFromSelection();
}

// Only an automatic selection names the download relays.
void OptionsManager::BuildPrimaryRelayFromSelection() {
    if (!GetRelaySelectAutomatic()) return;
    Stringy primary = m_actionSiteScheme;
    primary += cSchemeSeparator;
    primary += m_relaySelectAddrPort;
    primary += '/';
    primary += PathToDownloadRelayUrl();
    primary += '/';
    SetPrimaryDownloadRelayUrl(primary);
    SetSecondaryDownloadRelayUrl(Stringy(""));
}

// ---- service URLs ----------------------------------------------------------------------

Stringy OptionsManager::PortPart() const {
    if (m_actionSitePort.IsEmpty()) return Stringy();
    return Stringy(":") + m_actionSitePort;
}

void OptionsManager::GetRegistrationUrl(Stringy& url) {
    const Stringy cgi = PathToRegistrationRelayCGI();
    if (m_rootServer) {
        url = m_actionSiteScheme + Stringy(cSchemeSeparator) + Stringy(cLocalHost) + PortPart() + '/' + cgi;
        EMsg::RelaySelect("Attempting to register via local root.");
        WriteSetting(Id::RelayControlServer1, Stringy(""));
        WriteSetting(Id::RelayControlServer2, Stringy(""));
    } else if (m_controlViaLocal) {
        Stringy parent = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relaySelectAddrPort;
        url = m_actionSiteScheme + Stringy(cSchemeSeparator) + Stringy(cLocalHost) + PortPart() + '/' + cgi;
        EMsg::RelaySelect("Attempting to register via local relay to potential parent.", Loggable(parent).CString());
        WriteSetting(Id::RelayControlServer1, parent);
        WriteSetting(Id::RelayControlServer2, Stringy(""));
    } else {
        url = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relaySelectAddrPort + '/' + cgi;
        EMsg::RelaySelect("Attempting to register via with parent.", Loggable(url).CString());
    }
    m_lastAttemptedRegisterUrl = url;
}

void OptionsManager::BuildRegistrationUrl(Stringy& url) {
    if (m_relayControlServer.IsEmpty()) {
        url = m_registrationUrl;
        return;
    }
    url = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relayControlServer + PathToRegistrationRelayCGI();
}

void OptionsManager::BuildReportUrl(Stringy& url) {
    if (m_relayControlServer.IsEmpty()) {
        url = m_reportUrl;
        return;
    }
    url = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relayControlServer + PathToReportRelayCGI();
}

void OptionsManager::BuildGatherUrl(bool flag, ConstData siteUrl, Stringy& url) {
    (void)flag;
    Stringy site(siteUrl);
    if (!m_relayControlServer.IsEmpty()) {
        url = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relayControlServer + PathToGatherRelayCGI() +
              Stringy(cGatherQuery) + site;
        return;
    }
    if (!m_mirrorGatherUrl.IsEmpty()) {
        url = m_mirrorGatherUrl + Stringy(cGatherQuery) + site;
        return;
    }
    url = site;
}

void OptionsManager::BuildUploadParentRelay(Stringy& url) const {
    const Stringy& server = m_relayControlServer.IsEmpty() ? m_actionSiteAddrPort : m_relayControlServer;
    url = m_actionSiteScheme + Stringy(cSchemeSeparator) + server;
    if (url.GetLength() > 0 && url[url.GetLength() - 1] == '/') url = url.Left(static_cast<int32_t>(url.GetLength() - 1));
}

void OptionsManager::BuildLocalDownloadRelayUrl(Stringy& url) {
    if (!m_downloadsFromControlServer) {
        url = Stringy();
        return;
    }
    if (!m_controlViaLocal) {
        url = m_actionSiteScheme + Stringy(cSchemeSeparator) + m_relaySelectAddrPort + '/' + PathToDownloadRelayUrl();
        return;
    }
    url = m_actionSiteScheme + Stringy(cSchemeSeparator) + Stringy(cLocalHost) + PortPart() + '/' + PathToDownloadRelayUrl();
}

void OptionsManager::BuildManualRelayUrl(ConstData entry, Stringy& url) {
    url = m_actionSiteScheme + Stringy(cSchemeSeparator) + Stringy(entry) + PortPart() + '/' + PathToDownloadRelayUrl() + '/';
}

// ---- relay-service paths and relay URL settings ------------------------------------------

Stringy OptionsManager::PathToGatherRelayCGI() const { return ReadTextSettingOrDefault(Id::PathToGatherRelayCGI); }
Stringy OptionsManager::PathToRegistrationRelayCGI() const { return ReadTextSettingOrDefault(Id::PathToRegistrationRelayCGI); }
Stringy OptionsManager::PathToReportRelayCGI() const { return ReadTextSettingOrDefault(Id::PathToReportRelayCGI); }
Stringy OptionsManager::PathToDownloadRelayUrl() const { return ReadTextSettingOrDefault(Id::PathToDownloadRelayUrl); }

Stringy OptionsManager::PrimaryDownloadRelayUrl() const { return ReadRelayUrlSetting(Id::RelayServer1); }
Stringy OptionsManager::SecondaryDownloadRelayUrl() const { return ReadRelayUrlSetting(Id::RelayServer2); }
Stringy OptionsManager::FailoverRelayUrl() const { return ReadRelayUrlSetting(Id::RelaySelectFailoverRelay); }
Stringy OptionsManager::ManualRelayList() const { return ReadRelayUrlSetting(Id::RelaySelectTertiaryRelayList); }

// The relay settings written after an automatic selection carry that
// selection's effective date.
void OptionsManager::WriteRelayUrlSetting(ClientSettingId id, const Stringy& url) {
    char date[cSettingDateBufferSize];
    bool found = false;
    bool dated = GetSettingDateString(SettingKey(Id::RelaySelectAutomatic), date, sizeof date, found);
    WriteSetting(id, url);
    if (dated) SetSettingDateString(SettingKey(id), date);
}

void OptionsManager::SetPrimaryDownloadRelayUrl(const Stringy& url) {
    WriteRelayUrlSetting(Id::RelayServer1, url);
}

void OptionsManager::SetSecondaryDownloadRelayUrl(const Stringy& url) {
    WriteRelayUrlSetting(Id::RelayServer2, url);
}

void OptionsManager::SetManualRelayList(const Stringy& list) {
    WriteRelayUrlSetting(Id::RelaySelectTertiaryRelayList, list);
}

void OptionsManager::SetFailoverRelayUrl(const Stringy& url) {
    WriteSetting(Id::RelaySelectFailoverRelay, url);
}
