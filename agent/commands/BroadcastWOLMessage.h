// BroadcastWOLMessage: sends one wake-on-LAN magic packet as a UDP datagram
// to the subnet broadcast address on the agents' listen port, through a
// socket of its own that it closes again whatever happens; and
// MakeMagicPacket, the frame it sends:
//
//   "ZIVWol", six 0xFF, the target MAC address 16 times (6 bytes each, first
//   byte first), the 8-byte password only when its first byte is not 0,
//   "DONE": 112 bytes, or 120 with the password.
//
// The other agents of the subnet receive the same datagram on their listen
// port. I/O manager thread (any thread would do: no shared state).
#pragma once

#include <cstdint>
#include <string>

#include "agent/commands/WOLActivityTable.h"
#include "foundation/bytes/ConstData.h"
#include "foundation/errors/DebuggableException.h"

// A failed socket call of BroadcastWOLMessage: the system error number and
// the text saying which step failed ("BroadcastWOLMessage: cannot send
// message").
class BroadcastWOLError : public DebuggableException {
public:
    ZIV_EXCEPTION_NAME(BroadcastWOLError)
    BroadcastWOLError(int64_t errorCode, const char* message) : m_errorCode(errorCode), m_message(message) {}

    int64_t ErrorCode() const { return m_errorCode; }
    const std::string& Message() const { return m_message; }

private:
    int64_t m_errorCode;
    std::string m_message;
};

inline constexpr uint32_t cMagicPacketLength = 112;
inline constexpr uint32_t cMagicPacketWithPasswordLength = 120;

// Writes the frame into out (at least 120 bytes) and returns its length.
uint32_t MakeMagicPacket(const BroadcastCommand& command, Data out);

// Throws BroadcastWOLError when the socket cannot be made, broadcast cannot
// be allowed on it or the datagram cannot be sent.
void BroadcastWOLMessage(uint16_t port, const BroadcastCommand& command);
