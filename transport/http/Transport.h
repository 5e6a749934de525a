// Transport: the static face of the request-style HTTP client: fetches one
// URL into a local file and returns a TransportStatus. Runs on the calling
// thread (the request itself on a worker of the engine); never throws for a
// transfer failure, only for memory while building the transfer.
#pragma once

#include "formats/url/URL.h"
#include "foundation/strings/FileLocation.h"
#include "transport/http/requests/Download.h"
#include "transport/http/TransportStatus.h"

class Transport {
public:
    // Fetches url (with its fragment) into target. The reserved integer has
    // no effect.
    static TransportStatus GetURL(const URL& url, const FileLocation& target, int& reserved, HeaderHandler& headers,
                                  AuthenticationHandler& credentials, ProgressCallback progress,
                                  MessageCallback message, StopFunction stop);
    // The same for a site's file list: no progress or message callback.
    static TransportStatus GetURLDirectory(const URL& url, const FileLocation& target, HeaderHandler& headers,
                                           StopFunction stop, AuthenticationHandler& credentials);
};
