// ClientWOLForwardingParameters: how the UDP command listener forwards
// wake-on-LAN requests, as run control configures it. A plain value carried
// to the I/O manager thread inside a UIListenConfigData record.
#pragma once

#include <cstdint>

struct ClientWOLForwardingParameters {
    static constexpr uint32_t cPasswordLength = 8;

    bool forwardingEnabled = false;
    bool debugLogging = false;
    uint32_t adapterAddress = 0;
    uint32_t subnetAddress = 0;
    uint32_t subnetMask = 0;
    // The first 8 characters of the subnet password, the rest zero bytes.
    uint8_t subnetPassword[cPasswordLength] = {};
    uint32_t packetsPerSecond = 0;
    // The IPv4 address of the relay the agent registered through: forward
    // requests are taken from it alone (0: from nobody).
    uint32_t relayAddress = 0;
};
