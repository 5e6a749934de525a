// CommandDatagramReader: what the UDP command listener makes of one received
// datagram. Relays' commands ("ZIV10", "ZIV11") pass a window of the last
// five accepted message ids and go to the I/O manager; with forwarding on,
// forward requests ("ZIV12", taken only from the registered relay's address)
// and other agents' magic packets ("ZIVWol") go to the forwarding table.
// Every form has an exact length, a five-character tag and the trailer
// "DONE"; all integers are big-endian u32:
//
//   "ZIV10" 21 bytes: id, command, argument
//   "ZIV11" 25 bytes: id, command, argument 1, argument 2
//   "ZIV12" 146 bytes: id, slot count, subnet address, prefix length (1
//           byte), MAC count, twenty 6-byte MAC slots
//   "ZIVWol" 112 or 120 bytes: six 0xFF, the MAC 16 times, [8 bytes]
//
// Owned by the listener; its window and the last forward-request id live as
// long as the listener, through every reopen of the socket. I/O manager
// thread only. Read throws nothing but std::bad_alloc (from the I/O
// manager's queue); it allocates nothing itself.
#pragma once

#include <cstdint>

#include "foundation/bytes/ConstData.h"
#include "foundation/time/Instant.h"

class IOMan;
class WOLActivityLogger;
class WOLActivityTable;

// What a datagram turned out to be.
enum class DatagramForm {
    Ignored,           // no form, or a forwarding form with forwarding off
    Command,           // queued for the main thread
    Repeat,            // id in the window: dropped
    DroppedCommand,    // "ZIV10" command of 21 or more: dropped, id kept
    ForwardRequest,    // given to the table (which may still ignore it)
    ForwardRepeat,     // the same forward-request id as the last one
    ForeignForward,    // a forward request not from the registered relay
    BadSubnet,         // a forward request whose subnet cannot be built
    MagicPacket,       // given to the table
};

class CommandDatagramReader {
public:
    static constexpr uint32_t cWindowLength = 5;
    // "ZIV10" carries commands below this; the others are dropped.
    static constexpr uint32_t cFirstUnknownCommand = 21;

    CommandDatagramReader(IOMan& manager, WOLActivityTable& table, WOLActivityLogger& logger)
        : m_manager(manager), m_table(table), m_logger(logger) {}

    // The relay forward requests are taken from (0: nobody).
    void SetRelayAddress(uint32_t address) { m_relayAddress = address; }
    uint32_t RelayAddress() const { return m_relayAddress; }

    // sender: the datagram's IPv4 source address.
    DatagramForm Read(const Instant& now, uint32_t sender, ConstData datagram);

    // Whether an id is among the last five accepted.
    bool InWindow(uint32_t id) const;

private:
    DatagramForm ReadCommand(ConstData datagram, bool twoArguments);
    DatagramForm ReadForwardRequest(const Instant& now, uint32_t sender, ConstData datagram);
    void Remember(uint32_t id);

    IOMan& m_manager;
    WOLActivityTable& m_table;
    WOLActivityLogger& m_logger;
    uint32_t m_relayAddress = 0;
    uint32_t m_window[cWindowLength] = {};
    uint32_t m_windowCount = 0;
    bool m_forwardSeen = false;
    uint32_t m_lastForwardId = 0;
};
