// IOChannelError: the failure of a pipe frame's reading or writing, with the
// status the channel is killed with. Thrown by the frame reader and writer on
// a channel's own threads and caught there; what() is the class name.
#pragma once

#include "foundation/errors/DebuggableException.h"
#include "uilink/IOChannelStatus.h"

class IOChannelError : public DebuggableException {
public:
    IOChannelError(uint32_t code, uint32_t detail) {
        m_status.code = code;
        m_status.detail = detail;
    }
    ZIV_EXCEPTION_NAME(IOChannelError)

    const IOChannelStatus& Status() const { return m_status; }

private:
    IOChannelStatus m_status;
};
