// WOLEntry: one MAC address of the wake-on-LAN forwarding table with its two
// marks. A plain value inside the table, which the I/O manager thread owns.
#pragma once

#include "runtime/options/WakeOnLANAdapterInfo.h"

struct WOLEntry {
    MACAddress mac = 0;
    // Still to be sent by this agent.
    bool pending = false;
    // This agent sent it.
    bool sent = false;
};
