#include "uilink/IOMan.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "uilink/UICommandData.h"
#include "uilink/UILogData.h"
#include "uilink/UIUserLogoutData.h"

namespace {

std::unique_ptr<IOMan>& Holder() {
    static std::unique_ptr<IOMan>& holder = *new std::unique_ptr<IOMan>;
    return holder;
}

}  // namespace

IOMan::IOMan(UIDataQueue& toMain) : m_toMain(toMain) {}

IOMan* IOMan::The() { return Holder().get(); }

std::unique_ptr<IOMan> IOMan::Install(std::unique_ptr<IOMan> manager) {
    return std::exchange(Holder(), std::move(manager));
}

void IOMan::IncrementDisplayCount(bool remote) {
    AccessLocker locker(m_lock);
    uint32_t& count = remote ? m_remoteDisplayCount : m_localDisplayCount;
    if (count != std::numeric_limits<uint32_t>::max()) ++count;
}

void IOMan::DecrementDisplayCount(bool remote) {
    bool loggedOut = false;
    {
        AccessLocker locker(m_lock);
        uint32_t& count = remote ? m_remoteDisplayCount : m_localDisplayCount;
        if (count > 0) {
            --count;
            loggedOut = count == 0;
        }
    }
    if (loggedOut) PostLogout();
}

void IOMan::SetLoginCounts(uint32_t local, uint32_t remote) {
    bool loggedOut = false;
    {
        AccessLocker locker(m_lock);
        loggedOut = (local == 0 && m_localLoginCount != 0) || (remote == 0 && m_remoteLoginCount != 0);
        m_localLoginCount = local;
        m_remoteLoginCount = remote;
    }
    if (loggedOut) PostLogout();
}

uint32_t IOMan::GetLocalDisplayCount() const {
    AccessLocker locker(m_lock);
    return m_localDisplayCount;
}

uint32_t IOMan::GetRemoteDisplayCount() const {
    AccessLocker locker(m_lock);
    return m_remoteDisplayCount;
}

uint32_t IOMan::GetLocalLoginCount() const {
    AccessLocker locker(m_lock);
    return m_localLoginCount;
}

uint32_t IOMan::GetRemoteLoginCount() const {
    AccessLocker locker(m_lock);
    return m_remoteLoginCount;
}

void IOMan::ITListenerCommand(const ControlCommand& command) {
    m_toMain.WriteMessage(std::make_unique<UICommandData>(command));
}

void IOMan::ITListenerLog(const char* text, bool debug) {
    m_toMain.WriteMessage(std::make_unique<UILogData>(text ? text : "", debug));
}

void IOMan::PostLogout() { m_toMain.WriteMessage(std::make_unique<UIUserLogoutData>()); }

bool ExistsUILocalLogin() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetLocalLoginCount() > 0;
}

bool ExistsUIRemoteLogin() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetRemoteLoginCount() > 0;
}

bool ExistsUILocalDisplay() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetLocalDisplayCount() > 0;
}

bool ExistsUIRemoteDisplay() {
    const IOMan* manager = IOMan::The();
    return manager && manager->GetRemoteDisplayCount() > 0;
}
