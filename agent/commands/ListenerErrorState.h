// ListenerErrorState: the UDP command listener's last failure state, and the
// "ListenerState: <name>" line each change logs to the I/O manager. Owned by
// its listener, used on the I/O manager thread only; nothing here throws but
// std::bad_alloc.
#pragma once

#include <cstdint>

class IOMan;

enum class ListenerState : uint32_t {
    NotListening = 0,
    StartupFailed = 1,
    InvalidSocket = 2,
    SocketError = 3,
    BindFailed = 4,
    IoctlFailed = 5,
    RecvFailed = 6,
    ConnectionClosed = 7,
};

// The logged name of a state; "Unknown" for a value outside the list.
const char* ListenerStateName(ListenerState state);

class ListenerErrorState {
public:
    explicit ListenerErrorState(IOMan& manager) : m_manager(manager) {}

    // Stores the state and logs "ListenerState: " and its name.
    void SetListenerErrorState(ListenerState state);
    ListenerState State() const { return m_state; }

private:
    IOMan& m_manager;
    ListenerState m_state = ListenerState::NotListening;
};
