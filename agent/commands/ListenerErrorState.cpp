#include "agent/commands/ListenerErrorState.h"

#include <string>

#include "uilink/IOMan.h"

const char* ListenerStateName(ListenerState state) {
    switch (state) {
        case ListenerState::NotListening: return "NotListening";
        case ListenerState::StartupFailed: return "StartupFailed";
        case ListenerState::InvalidSocket: return "InvalidSocket";
        case ListenerState::SocketError: return "SocketError";
        case ListenerState::BindFailed: return "BindFailed";
        case ListenerState::IoctlFailed: return "IoctlFailed";
        case ListenerState::RecvFailed: return "RecvFailed";
        case ListenerState::ConnectionClosed: return "ConnectionClosed";
    }
    return "Unknown";
}

void ListenerErrorState::SetListenerErrorState(ListenerState state) {
    m_state = state;
    m_manager.ITListenerLog((std::string("ListenerState: ") + ListenerStateName(state)).c_str(), false);
}
