// WOLActivityTable: wake-on-LAN forwarding's table of the MAC addresses of
// this agent's subnet that wait to be woken, with the rate limiter that keeps
// the subnet's magic packets (this agent's and those it hears from the other
// agents) within the configured rate. Forward requests add pending entries,
// other agents' magic packets clear them, send bursts take them. The listener
// owns it; the I/O manager thread alone uses it. Nothing here throws but
// std::bad_alloc (when configured).
#pragma once

#include <cstdint>
#include <memory>

#include "agent/commands/WOLEntry.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"
#include "runtime/control/ClientWOLForwardingParameters.h"

class WOLActivityLogger;

// One magic packet to send.
struct BroadcastCommand {
    MACAddress target = 0;
    // The subnet broadcast address.
    uint32_t destination = 0;
    uint8_t password[ClientWOLForwardingParameters::cPasswordLength] = {};
};

// The subnet's magic-packet budget: the sent counter counts packets sent or
// heard and is lowered by the allowance at each burst; no packet goes out
// while it is at packetsPerSecond.
struct WOLRateLimiter {
    static constexpr uint32_t cMinPacketsPerSecond = 1;
    static constexpr uint32_t cMaxPacketsPerSecond = 100;

    uint32_t sentCounter = 0;
    uint32_t perBurstAllowance = 1;
    uint32_t packetsPerSecond = 1;
    TimeInterval sendInterval = TimeInterval::Seconds(1);
    Instant lastActivity;

    // Clamps the rate to 1..100; the allowance is the packets of 100 ms (at
    // least 1), the interval one second divided by the rate.
    void Configure(uint32_t rate, Instant now);
};

class WOLActivityTable {
public:
    // An agent that heard a lower-addressed agent send what it sent too
    // waits this long after the last activity.
    static constexpr TimeInterval cHoldTime = TimeInterval::Seconds(60);
    // A table quiet for longer than this is emptied.
    static constexpr TimeInterval cInactivityTime = cHoldTime * 5;
    // The largest table, whatever the subnet's size: a /20 holds 1023.
    static constexpr uint32_t cMaxCapacity = 1023;
    // A forward request carries exactly this many MAC slots.
    static constexpr uint32_t cForwardSlotCount = 20;

    WOLActivityTable() = default;
    WOLActivityTable(const WOLActivityTable&) = delete;
    WOLActivityTable& operator=(const WOLActivityTable&) = delete;

    // Forwarding on (with an entry array, possibly of capacity 0).
    bool IsForwarding() const { return m_entries != nullptr; }
    // Whether a rebuild with these parameters would change nothing: the
    // table forwards and holds the same rate, addresses and password.
    bool Holds(const ClientWOLForwardingParameters& parameters) const;
    // Builds an empty table for the parameters (forwardingEnabled is not
    // looked at): capacity from the host bits of the mask, at most 1023.
    void Configure(const ClientWOLForwardingParameters& parameters, Instant now);
    // Forwarding off: the entries are released.
    void Release();

    // A forward request: slot count, subnet, the number of MAC addresses and
    // the twenty 6-byte slots (at least macCount × 6 bytes). Ignored unless
    // the slot count is 20, macCount at most 20 and the subnet this table's.
    void OnForwardRequest(const Instant& now, uint32_t slotCount, const IP4Subnet& subnet, uint32_t macCount,
                          ConstData macs, WOLActivityLogger& logger);
    // Another agent's magic packet from sender; macPattern holds at least
    // 6 bytes, the first copy of the target address.
    void OnMagicPacket(const Instant& now, uint32_t sender, ConstData macPattern, WOLActivityLogger& logger);
    // Empties a table in use after more than inactivityTime without
    // activity; whether it did.
    bool CheckInactivity(const Instant& now, TimeInterval inactivityTime);
    void StartSendBurst();
    // The next magic packet of this burst into out; false when none may go.
    bool NextBroadcast(const Instant& now, WOLActivityLogger& logger, BroadcastCommand& out);

    // A last activity after now (the clock was set back) is moved to now.
    void ClampLastActivity(const Instant& now);

    uint32_t Capacity() const { return m_capacity; }
    uint32_t EntryCount() const { return m_entryCount; }
    uint32_t PendingCount() const { return m_pendingCount; }
    const WOLEntry& Entry(uint32_t index) const { return m_entries[index]; }
    bool Hold() const { return m_hold; }
    const WOLRateLimiter& RateLimiter() const { return m_rate; }
    uint32_t OwnAddress() const { return m_ownAddress; }
    uint32_t SubnetAddress() const { return m_subnetAddress; }
    uint32_t SubnetMask() const { return m_subnetMask; }
    uint32_t BroadcastAddress() const { return m_broadcastAddress; }

private:
    // The index of mac, or m_entryCount when it is not in the table.
    uint32_t Find(MACAddress mac) const;
    bool IsFull() const { return m_entryCount >= m_capacity; }
    void Append(MACAddress mac, bool pending);

    uint32_t m_subnetMask = 0;
    uint32_t m_ownAddress = 0;
    uint32_t m_subnetAddress = 0;
    uint32_t m_broadcastAddress = 0;
    uint8_t m_password[ClientWOLForwardingParameters::cPasswordLength] = {};
    uint32_t m_pendingCount = 0;
    uint32_t m_capacity = 0;
    uint32_t m_entryCount = 0;
    std::unique_ptr<WOLEntry[]> m_entries;
    WOLRateLimiter m_rate;
    bool m_hold = false;
    uint32_t m_scanPosition = 0;
};

// Reads a 6-byte MAC address, first byte most significant; data holds at
// least 6 bytes.
MACAddress ReadMACAddress(ConstData data);
