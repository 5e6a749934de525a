// The failures of the handler-driven HTTP GET (HttpGet). Each is thrown on the
// download job's thread and carries no data, except Http_err_SOCKET_WSOCK's
// socket error number; what() is the class name. They cross threads through
// the copiers that DownloadExceptions registers.
#pragma once

#include <cstdint>

#include "foundation/errors/DebuggableException.h"

ZIV_EXCEPTION_CLASS(Http_err_BAD_URL, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_PROTOCOL, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_MEMORY, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SOCKET_START, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SOCKET_CREATE, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_BAD_SERVERNAME, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SOCKET_CONNECT, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SSL1, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SSL2, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SSL3, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SOCKET_SEND, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SOCKET_RECEIVE, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_SHORT_RESPONSE, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_AuthenticationFailed, DebuggableException);
ZIV_EXCEPTION_CLASS(Http_err_PROXY_CONNECT, DebuggableException);

// A socket-layer failure with its error number.
class Http_err_SOCKET_WSOCK : public DebuggableException {
public:
    Http_err_SOCKET_WSOCK() = default;
    explicit Http_err_SOCKET_WSOCK(int32_t errorNumber) : m_errorNumber(errorNumber) {}
    int32_t ErrorNumber() const noexcept { return m_errorNumber; }
    ZIV_EXCEPTION_NAME(Http_err_SOCKET_WSOCK)

private:
    int32_t m_errorNumber = 0;
};
