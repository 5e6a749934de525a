#include "transport/http/requests/DownloadSock.h"

#include <cstdio>

#include "foundation/errors/DebuggableException.h"

#include "transport/http/requests/HttpRequest.h"
#include "transport/http/requests/HttpResult.h"

namespace {

Stringy WinsockError(int result) {
    char text[48];
    std::snprintf(text, sizeof text, "winsock error %d", result);
    return Stringy(text);
}

}  // namespace

TransportStatus DownloadSock::MapResult(int result, int httpStatus, const char* url) {
    // A refusal's body cut at the caller's bound is still the refusal.
    if (result == cHttpCompleted || (result == cHttpBodyTooLong && httpStatus != 200)) {
        if (httpStatus == 200) return TransportStatus(cTransportSuccess, Stringy(url));
        Stringy detail("'");
        detail += url ? url : "";
        detail += "' http failure code ";
        detail += Stringy(httpStatus);
        return TransportStatus(cTransportGeneralFailure, detail);
    }
    switch (result) {
    case cHttpStopped:
        return TransportStatus::UserCanceled();
    case cHttpBadScheme:
        return TransportStatus(cTransportInvalidURL, Stringy(url));
    case cHttpBadURL:
        return TransportStatus(cTransportInvalidURL, Stringy("missing url"));
    case cHttpBodyTooLong: {
        // The content failed like any cut-off transfer; the detail says why.
        Stringy detail("'");
        detail += url ? url : "";
        detail += "' body longer than its listed size";
        return TransportStatus(cTransportGeneralFailure, detail);
    }
    case cHttpAuthenticationFailed:
        // A challenge that cannot be answered is the server's refusal, not
        // an unknown failure.
        return TransportStatus(cTransportAuthenticationFailed, Stringy(url));
    default:
        break;
    }
    if (result == -1 || (result <= -3 && result >= -13) || result == -21 || result == -101) {
        return TransportStatus(cTransportGeneralFailure, WinsockError(result));
    }
    return TransportStatus(cTransportUnknownFailure, WinsockError(result));
}

TransportStatus DownloadSock::DoDownload(const char* targetPath, int& /*reserved*/, bool /*directory*/,
                                         HeaderHandler& headers, AuthenticationHandler& credentials,
                                         ProgressCallback progress, MessageCallback message, StopFunction stop) {
    int httpStatus = 0;
    int result;
    try {
        if (m_postFile) {
            result = PostHttpWithProgress(m_url, credentials, m_postFile, targetPath, headers, &httpStatus, progress,
                                          message, stop);
        } else {
            result = GetHttpWithProgress(m_url, credentials, targetPath, headers, &httpStatus, progress, message, stop);
        }
    } catch (const DebuggableException&) {
        result = cHttpWorkerException;
    }
    return MapResult(result, httpStatus, m_url);
}
