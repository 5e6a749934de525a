#include "agent/commands/WOLActivityTable.h"

#include <algorithm>
#include <cstring>

#include "agent/commands/WOLActivityLogger.h"

namespace {

constexpr uint32_t cMACLength = 6;
constexpr uint32_t cAllBits = 0xFFFFFFFFu;

}  // namespace

MACAddress ReadMACAddress(ConstData data) {
    MACAddress mac = 0;
    for (uint32_t i = 0; i < cMACLength; ++i) mac = (mac << 8) | data.Start()[i];
    return mac;
}

void WOLRateLimiter::Configure(uint32_t rate, Instant now) {
    packetsPerSecond = std::clamp(rate, cMinPacketsPerSecond, cMaxPacketsPerSecond);
    perBurstAllowance = std::max<uint32_t>(packetsPerSecond * 100 / 1000, 1);
    sendInterval = TimeInterval::Seconds(1) / packetsPerSecond;
    lastActivity = now;
    sentCounter = 0;
}

bool WOLActivityTable::Holds(const ClientWOLForwardingParameters& parameters) const {
    uint32_t rate = std::clamp(parameters.packetsPerSecond, WOLRateLimiter::cMinPacketsPerSecond,
                               WOLRateLimiter::cMaxPacketsPerSecond);
    return IsForwarding() && rate == m_rate.packetsPerSecond && parameters.adapterAddress == m_ownAddress &&
           parameters.subnetAddress == m_subnetAddress && parameters.subnetMask == m_subnetMask &&
           std::memcmp(parameters.subnetPassword, m_password, sizeof m_password) == 0;
}

void WOLActivityTable::Configure(const ClientWOLForwardingParameters& parameters, Instant now) {
    m_rate.Configure(parameters.packetsPerSecond, now);
    m_hold = false;
    m_ownAddress = parameters.adapterAddress;
    std::memcpy(m_password, parameters.subnetPassword, sizeof m_password);
    m_subnetAddress = parameters.subnetAddress;
    m_subnetMask = parameters.subnetMask;
    m_capacity = std::min(~m_subnetMask, cMaxCapacity);
    m_broadcastAddress = m_subnetAddress | ~m_subnetMask;
    m_entries = std::make_unique<WOLEntry[]>(m_capacity);
    m_entryCount = 0;
    m_pendingCount = 0;
    m_scanPosition = 0;
}

void WOLActivityTable::Release() {
    m_entries.reset();
    m_capacity = 0;
    m_entryCount = 0;
    m_pendingCount = 0;
    m_scanPosition = 0;
    m_hold = false;
}

uint32_t WOLActivityTable::Find(MACAddress mac) const {
    for (uint32_t i = 0; i < m_entryCount; ++i)
        if (m_entries[i].mac == mac) return i;
    return m_entryCount;
}

void WOLActivityTable::Append(MACAddress mac, bool pending) {
    m_entries[m_entryCount++] = WOLEntry{mac, pending, false};
    if (pending) ++m_pendingCount;
}

void WOLActivityTable::OnForwardRequest(const Instant& now, uint32_t slotCount, const IP4Subnet& subnet,
                                        uint32_t macCount, ConstData macs, WOLActivityLogger& logger) {
    if (!IsForwarding()) return;
    uint32_t mask = subnet.PrefixLength() == 0 ? cAllBits : subnet.Mask();
    if (slotCount != cForwardSlotCount || macCount > cForwardSlotCount || mask != m_subnetMask ||
        subnet.Address() != m_subnetAddress)
        return;
    m_rate.lastActivity = now;
    for (uint32_t i = 0; i < macCount && (i + 1) * cMACLength <= macs.Length(); ++i) {
        MACAddress mac = ReadMACAddress(macs.From(i * cMACLength));
        uint32_t index = Find(mac);
        if (index < m_entryCount) {
            logger.LogEntry(now, "Recv wolf packet(already in table)", m_entries[index]);
        } else if (!IsFull()) {
            Append(mac, true);
            logger.LogEntry(now, "Recv wolf packet(add)", m_entries[m_entryCount - 1]);
        } else {
            logger.Log(now, "Recv wolf packet(ignore table full).");
        }
    }
}

void WOLActivityTable::OnMagicPacket(const Instant& now, uint32_t sender, ConstData macPattern,
                                     WOLActivityLogger& logger) {
    if (!IsForwarding() || macPattern.Length() < cMACLength) return;
    if ((sender & m_subnetMask) != m_subnetAddress) {
        logger.Log(now, "Recv magic packet(ignore subnet mismatch).");
        return;
    }
    if (sender == m_ownAddress) {
        logger.Log(now, "Recv magic packet(ignore self).");
        return;
    }
    // Other agents' packets count against the subnet's one rate.
    ++m_rate.sentCounter;
    m_rate.lastActivity = now;
    MACAddress mac = ReadMACAddress(macPattern);
    uint32_t index = Find(mac);
    if (index < m_entryCount) {
        WOLEntry& entry = m_entries[index];
        if (entry.pending) {
            entry.pending = false;
            --m_pendingCount;
            logger.Log(now, "Recv magic packet(became not pending)");
        }
        if (!entry.sent) return;
        if (sender < m_ownAddress) {
            m_hold = true;
            logger.Log(now, "Recv magic packet(from lower IP so delay)");
        } else {
            logger.Log(now, "Recv magic packet(from higher IP)");
        }
        return;
    }
    if (IsFull()) {
        logger.Log(now, "Recv magic packet(ignore table full).");
        return;
    }
    Append(mac, false);
    logger.Log(now, "Recv magic packet(add not pending)");
}

bool WOLActivityTable::CheckInactivity(const Instant& now, TimeInterval inactivityTime) {
    if (m_entryCount == 0 || now - m_rate.lastActivity <= inactivityTime) return false;
    m_entryCount = 0;
    m_pendingCount = 0;
    m_rate.sentCounter = 0;
    m_hold = false;
    m_scanPosition = 0;
    m_rate.lastActivity = now;
    return true;
}

void WOLActivityTable::StartSendBurst() {
    m_rate.sentCounter -= std::min(m_rate.sentCounter, m_rate.perBurstAllowance);
    m_scanPosition = 0;
}

bool WOLActivityTable::NextBroadcast(const Instant& now, WOLActivityLogger& logger, BroadcastCommand& out) {
    if (m_scanPosition >= m_entryCount) return false;
    for (;;) {
        if (m_pendingCount == 0) return false;
        if (m_hold) {
            if (now - m_rate.lastActivity < cHoldTime) return false;
            m_hold = false;
        }
        if (m_rate.sentCounter >= m_rate.packetsPerSecond) return false;
        if (m_entries[m_scanPosition].pending) break;
        if (++m_scanPosition >= m_entryCount) return false;
    }
    WOLEntry& entry = m_entries[m_scanPosition++];
    entry.pending = false;
    --m_pendingCount;
    entry.sent = true;
    ++m_rate.sentCounter;
    m_rate.lastActivity = now;
    logger.LogEntry(now, "Send magic packet", entry);
    out.target = entry.mac;
    out.destination = m_broadcastAddress;
    std::memcpy(out.password, m_password, sizeof out.password);
    return true;
}

void WOLActivityTable::ClampLastActivity(const Instant& now) {
    if (m_rate.lastActivity > now) m_rate.lastActivity = now;
}
