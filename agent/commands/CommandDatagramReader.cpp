#include "agent/commands/CommandDatagramReader.h"

#include <algorithm>

#include "agent/commands/BroadcastWOLMessage.h"
#include "agent/commands/WOLActivityTable.h"
#include "foundation/bytes/ByteOrder.h"
#include "foundation/errors/DebuggableException.h"
#include "runtime/control/ControlCommand.h"
#include "uilink/IOMan.h"

namespace {

constexpr uint32_t cTagLength = 5;
constexpr uint32_t cTrailerLength = 4;
constexpr uint32_t cCommandLength = 21;
constexpr uint32_t cTwoArgumentCommandLength = 25;
constexpr uint32_t cForwardRequestLength = 146;
constexpr uint32_t cMagicPatternOffset = 12;
constexpr uint32_t cMagicPatternLength = 96;
constexpr uint32_t cForwardMacsOffset = 22;
constexpr uint32_t cForwardMacsLength = 120;

// Exactly length bytes, the tag's first five characters in front and "DONE"
// at the end.
bool HasForm(ConstData datagram, const char* tag, uint32_t length) {
    return datagram.Length() == length && datagram.Sub(0, cTagLength) == ConstData(tag).Sub(0, cTagLength) &&
           datagram.Sub(length - cTrailerLength, length) == ConstData("DONE");
}

uint32_t U32At(ConstData datagram, uint32_t offset) {
    uint32_t value = 0;
    datagram.From(offset) >> BigEndian<4>(value);
    return value;
}

}  // namespace

bool CommandDatagramReader::InWindow(uint32_t id) const {
    return std::find(m_window, m_window + m_windowCount, id) != m_window + m_windowCount;
}

void CommandDatagramReader::Remember(uint32_t id) {
    if (m_windowCount == cWindowLength) {
        std::copy(m_window + 1, m_window + cWindowLength, m_window);
        --m_windowCount;
    }
    m_window[m_windowCount++] = id;
}

DatagramForm CommandDatagramReader::ReadCommand(ConstData datagram, bool twoArguments) {
    uint32_t id = U32At(datagram, 5);
    if (InWindow(id)) return DatagramForm::Repeat;
    // Recorded before the command is looked at, so that a dropped command's
    // id also stops its repeats.
    Remember(id);
    ControlCommand command;
    command.messageId = id;
    command.command = U32At(datagram, 9);
    command.argument1 = U32At(datagram, 13);
    if (twoArguments) {
        command.argument2 = U32At(datagram, 17);
    } else if (command.command >= cFirstUnknownCommand) {
        return DatagramForm::DroppedCommand;
    }
    m_manager.ITListenerCommand(command);
    return DatagramForm::Command;
}

DatagramForm CommandDatagramReader::ReadForwardRequest(const Instant& now, uint32_t sender, ConstData datagram) {
    // Anyone who reaches the port could otherwise make every agent of a
    // subnet broadcast with the subnet's password.
    if (sender != m_relayAddress || m_relayAddress == 0) return DatagramForm::ForeignForward;
    uint32_t id = U32At(datagram, 5);
    // The first request is never a repeat, whatever its id.
    if (!m_forwardSeen) {
        m_forwardSeen = true;
        m_lastForwardId = ~id;
    }
    if (id == m_lastForwardId) return DatagramForm::ForwardRepeat;
    m_lastForwardId = id;
    uint32_t slotCount = U32At(datagram, 9);
    uint32_t subnetAddress = U32At(datagram, 13);
    uint32_t prefixLength = datagram.Start()[17];
    uint32_t macCount = U32At(datagram, 18);
    try {
        IP4Subnet subnet(subnetAddress, prefixLength);
        m_table.OnForwardRequest(now, slotCount, subnet, macCount,
                                 datagram.Sub(cForwardMacsOffset, cForwardMacsOffset + cForwardMacsLength), m_logger);
    } catch (const SubnetPrefixLengthTooLarge&) {
        return DatagramForm::BadSubnet;
    } catch (const NonCanonicalSubnetAddress&) {
        return DatagramForm::BadSubnet;
    }
    return DatagramForm::ForwardRequest;
}

DatagramForm CommandDatagramReader::Read(const Instant& now, uint32_t sender, ConstData datagram) {
    if (HasForm(datagram, "ZIV10", cCommandLength)) return ReadCommand(datagram, false);
    if (HasForm(datagram, "ZIV11", cTwoArgumentCommandLength)) return ReadCommand(datagram, true);
    if (!m_table.IsForwarding()) return DatagramForm::Ignored;
    if (HasForm(datagram, "ZIV12", cForwardRequestLength)) return ReadForwardRequest(now, sender, datagram);
    if (HasForm(datagram, "ZIVWol", cMagicPacketLength) || HasForm(datagram, "ZIVWol", cMagicPacketWithPasswordLength)) {
        m_table.OnMagicPacket(now, sender, datagram.Sub(cMagicPatternOffset, cMagicPatternOffset + cMagicPatternLength),
                              m_logger);
        return DatagramForm::MagicPacket;
    }
    return DatagramForm::Ignored;
}
