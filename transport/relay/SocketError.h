// SocketError: the failure of a socket call, carrying the errno value of the
// failed call and nothing else. A plain value; copied between threads freely.
#pragma once

#include <cerrno>

#include "foundation/errors/DebuggableException.h"

class SocketError : public DebuggableException {
public:
    explicit SocketError(int error) : m_error(error) {}
    ZIV_EXCEPTION_NAME(SocketError)

    int Error() const { return m_error; }

private:
    int m_error;
};

// Returns result unless it is -1, when it throws SocketError with errno.
template <typename T>
T ThrowSocketError(T result) {
    if (result == -1) throw SocketError(errno);
    return result;
}
