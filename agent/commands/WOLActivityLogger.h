// WOLActivityLogger: the forwarding activity lines of wake-on-LAN forwarding
// ("Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending."), written only when
// debug logging is on and an I/O manager is set, each as the local time of
// the event, ": " and the message, cut at 255 characters, passed to
// IOMan::ITListenerLog with the debug flag. Owned by the listener, used on
// the I/O manager thread only; nothing here throws but std::bad_alloc. Tests
// derive from it to watch the lines.
#pragma once

#include <cstdint>

#include "agent/commands/WOLEntry.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

class IOMan;

class WOLActivityLogger {
public:
    static constexpr uint32_t cMaxLineLength = 255;

    virtual ~WOLActivityLogger() = default;

    void Configure(bool debugLogging, IOMan* manager);
    bool DebugLogging() const { return m_debugLogging; }
    IOMan* Manager() const { return m_manager; }

    virtual void Log(const Instant& now, ConstData message);
    // The message, a space, the entry's MAC address, ", pending" when it is
    // pending, ", sent" when this agent sent it, and ".".
    virtual void LogEntry(const Instant& now, ConstData message, const WOLEntry& entry);

protected:
    // Whether Log would write anything; spares building an entry's text.
    bool Enabled() const { return m_debugLogging && m_manager; }

private:
    bool m_debugLogging = false;
    IOMan* m_manager = nullptr;
};
