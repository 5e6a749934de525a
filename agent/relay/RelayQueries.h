// The relay queries of relay selection: small GETs of a relay's
// registration service ("<scheme>://<address>/<registration path>
// ?RequestType=<type>") answered in response headers. GetRelayInfo asks
// whether the relay at an address is a relay that can serve downloads and
// whether it serves this deployment; GetIdOfRelay asks its computer id;
// IsDencendant asks the relay on this computer whether a computer is below
// it. Every query writes its client log lines, uses the process-wide
// AuthenticationHandler set from the proxy settings just before, and is
// abandoned on a stop request. Main thread only. Nothing is caught: an
// exception of the HTTP client or the file layer (std::bad_alloc, the URL
// parse errors of a malformed site URL) passes to the caller.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/strings/Stringy.h"

class AuthenticationHandler;
class ITClientHeaderHandler;
class URLInfo;

// The version query: true when the relay answered with a status header;
// downloads is set then, and control when the relay's gather URL is the
// site URL (letter case aside) or it names none. A relay that names another
// gather URL is of another deployment: false, both flags clear.
bool GetRelayInfo(const ConstData& address, const URLInfo& siteUrl, bool& downloads, bool& control);
// The relay's computer id; 0 when it cannot be had (no answer, no header,
// a value that is not a decimal number of 32 bits).
uint32_t GetIdOfRelay(const ConstData& address, const URLInfo& siteUrl);
// Whether the relay on this computer (127.0.0.1 on the site URL's port)
// has computerId below it. Only an answer of "false" says no: no answer
// and no header count as yes, so a candidate that cannot be cleared is
// treated as a loop.
bool IsDencendant(uint32_t computerId, const URLInfo& siteUrl);

// How the answers are read (the network-free part, also for fuzzing).
// GetRelayInfo's reading of a status and a gather URL that came: the
// result, and the log line's text after "GetRelayInfo: ".
bool ReadRelayInfoAnswer(const Stringy& status, const Stringy& gatherUrl, ConstData siteUrl, bool& downloads,
                         bool& control, const char*& logText);
// IsDencendant's reading of the header value.
bool ReadDescendantAnswer(const Stringy& value);

// The handler every relay query and the download check use, set from the
// current proxy settings (no server credentials).
AuthenticationHandler& RelayQueryAuthentication();
// Transport's stop function of the queries: run control's stop request.
bool RelayQueryStopRequested();
