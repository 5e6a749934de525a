#include "agent/commands/ITListener.h"

// SKELETON: placeholders until the UDP listener is built.
ITListener::ITListener(IOMan& manager) : m_manager(manager) {}

ITListener::~ITListener() = default;

bool ITListener::ListenTo(uint16_t, const ClientWOLForwardingParameters&) { return false; }

void ITListener::Shutdown() {}

void ITListener::GetPendingMessage() {}
