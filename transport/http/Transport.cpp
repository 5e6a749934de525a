#include "transport/http/Transport.h"

namespace {

Stringy URLTextOf(const URL& url) { return Stringy(url.TextWithFragment()); }

}  // namespace

TransportStatus Transport::GetURL(const URL& url, const FileLocation& target, int& reserved, HeaderHandler& headers,
                                  AuthenticationHandler& credentials, ProgressCallback progress,
                                  MessageCallback message, StopFunction stop) {
    Download download(URLTextOf(url).CString());
    return download.DoDownload(target, reserved, false, headers, credentials, progress, message, stop);
}

TransportStatus Transport::GetURLDirectory(const URL& url, const FileLocation& target, HeaderHandler& headers,
                                           StopFunction stop, AuthenticationHandler& credentials) {
    int reserved = -1;
    Download download(URLTextOf(url).CString());
    return download.DoDownload(target, reserved, true, headers, credentials, nullptr, nullptr, stop);
}
