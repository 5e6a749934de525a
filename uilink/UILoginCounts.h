// UILoginCounts: how many user logins, and how many user displays (sessions
// that show the notification program), the I/O manager counts now, on the
// console (local) and through remote console sessions. The I/O manager
// thread writes the counts as sessions come and go; any thread reads them
// (atomic counts, no lock). Before the I/O manager runs both are 0, which is
// what "no I/O manager" answers. Process-wide, made on first use and never
// destroyed.
#pragma once

#include <atomic>
#include <cstdint>

class UILoginCounts {
public:
    static UILoginCounts& The();

    uint32_t Local() const { return m_local.load(); }
    uint32_t Remote() const { return m_remote.load(); }
    void SetLocal(uint32_t count) { m_local.store(count); }
    void SetRemote(uint32_t count) { m_remote.store(count); }
    uint32_t LocalDisplays() const { return m_localDisplays.load(); }
    uint32_t RemoteDisplays() const { return m_remoteDisplays.load(); }
    void SetLocalDisplays(uint32_t count) { m_localDisplays.store(count); }
    void SetRemoteDisplays(uint32_t count) { m_remoteDisplays.store(count); }

private:
    UILoginCounts() = default;

    std::atomic<uint32_t> m_local{0};
    std::atomic<uint32_t> m_remote{0};
    std::atomic<uint32_t> m_localDisplays{0};
    std::atomic<uint32_t> m_remoteDisplays{0};
};

// Whether the I/O manager counts at least one local login.
bool ExistsUILocalLogin();
// Whether the I/O manager counts at least one remote login session.
bool ExistsUIRemoteLogin();
// Whether the I/O manager counts at least one local (remote) user display.
bool ExistsUILocalDisplay();
bool ExistsUIRemoteDisplay();
