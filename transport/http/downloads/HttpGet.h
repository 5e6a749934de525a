// HttpGet: the handler-driven HTTP/1.0 GET of the agent's file downloads. It
// runs entirely on the calling thread (a download job's), streams the body
// into an HttpHandlerBase, lets the handler add request lines and read the
// response header, answers Basic challenges from the credentials, tunnels
// HTTPS through a proxy with CONNECT, and reports every failure by throwing
// an Http_err_ class (HttpErrors.h); what the handler throws passes through
// after the clean-up. It keeps no state between calls except the CA file of
// its TLS servers, written once by the agent's start-up before any request
// and only read afterwards, without a lock.
#pragma once

#include "foundation/strings/Stringy.h"
#include "foundation/time/TimeInterval.h"

class AuthenticationHandler;
class HttpHandlerBase;

// Fetches the handler's URL. timeout: the sockets' send and receive time-out
// (0, or more than 31 bits of milliseconds: none). An empty URL, or one whose
// host or path ParseHttpTarget refuses, throws Http_err_BAD_URL and another
// scheme Http_err_PROTOCOL, before any lookup or connection.
void HttpGet(HttpHandlerBase& handler, AuthenticationHandler& credentials, TimeInterval timeout);

// Stores the CA file that verifies this client's TLS servers; an empty or
// null name means the TLS library's default trust locations.
void HttpOverrideHttps(const char* certificateFile);
// The stored CA file name ("" when none).
const Stringy& HttpGetCertificateFile();
