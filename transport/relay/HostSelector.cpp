#include "transport/relay/HostSelector.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "foundation/bytes/ByteOrder.h"
#include "runtime/logs/EMsg.h"
#include "transport/relay/ICMPMessage.h"
#include "transport/relay/IP4Packet.h"

namespace {

constexpr uint8_t cUnknownDistance = 255;
constexpr uint32_t cRandomRange = 32768;
// Routers report time-to-live values only below this sum reliably enough to
// halve the round trip (see ProcessEchoReply).
constexpr uint32_t cSymmetricTimeToLiveLimit = 30;

// A pseudo-random value below n from the platform generator, cut to 15 bits.
uint32_t DrawBelow(uint32_t n) {
    uint64_t v = static_cast<uint64_t>(std::rand()) % cRandomRange;
    return static_cast<uint32_t>(v * n / cRandomRange);
}

// Re-seeds the generator with its next value plus a number of microseconds.
void Stir(int64_t microseconds) {
    std::srand(static_cast<unsigned>(std::rand()) + static_cast<unsigned>(microseconds));
}

std::string AddressText(IPAddress address) { return IPAddressToText(address); }

}  // namespace

HostSelector::HostSelector(std::vector<HostSelectorEntry> hosts, unsigned char maximumTTL, TimeInterval pingDelay,
                           const HostSelectorEntry& previous, bool minimalRepetition)
    : HostSelector(std::move(hosts), maximumTTL, pingDelay, previous, minimalRepetition,
                   HostSelectorLogDestination()) {}

HostSelector::HostSelector(std::vector<HostSelectorEntry> hosts, unsigned char maximumTTL, TimeInterval pingDelay,
                           const HostSelectorEntry& previous, bool minimalRepetition, DataReceiver& trace)
    : m_pingDelay(pingDelay),
      m_maximumTTL(maximumTTL),
      m_minimalRepetition(minimalRepetition),
      m_socket(UnixPlatform::OpenICMPSocket()),
      m_identifier(UnixPlatform::ICMPProcessIdentifier()),
      m_hosts(std::move(hosts)),
      m_previous(previous),
      m_log(trace) {
    // The order of equal priorities does not matter: it is drawn afresh.
    std::sort(m_hosts.begin(), m_hosts.end(),
              [](const HostSelectorEntry& a, const HostSelectorEntry& b) { return a.Priority() < b.Priority(); });
}

uint8_t HostSelector::NextTimeToLive(uint32_t t, uint32_t maximumTTL, uint32_t previousDistance) {
    uint32_t next = t + t / 10 + 1;
    if (t < previousDistance && previousDistance < next) return static_cast<uint8_t>(previousDistance);
    if (t < previousDistance + 1 && previousDistance + 1 < next) return static_cast<uint8_t>(previousDistance + 1);
    if (maximumTTL >= 1 && t < maximumTTL - 1 && maximumTTL - 1 < next) return static_cast<uint8_t>(maximumTTL - 1);
    return static_cast<uint8_t>(std::min(next, maximumTTL));
}

HostSelectorEntry HostSelector::SelectHost() {
    Stir(Instant::Now().Microseconds());
    MakeDistanceGroup();
    while (m_hosts[m_untriedBegin].minimumDistance == cUnknownDistance) {
        ++m_untriedBegin;
        MakeDistanceGroup();
    }
    m_log << "Selecting " << m_hosts[m_untriedBegin];
    m_log.ReceiveEnd();
    CheckInvariant();
    return m_hosts[m_untriedBegin++];
}

void HostSelector::MakePriorityGroup() {
    if (m_untriedBegin != m_priorityEnd) return;
    if (m_untriedBegin == m_hosts.size()) throw NoMoreHosts();
    uint16_t priority = m_hosts[m_untriedBegin].Priority();
    m_priorityEnd = m_untriedBegin;
    while (m_priorityEnd < m_hosts.size() && m_hosts[m_priorityEnd].Priority() == priority) ++m_priorityEnd;
    OrderByWeightedChance(m_untriedBegin, m_priorityEnd);
    m_pingTTL = 1;
}

void HostSelector::OrderByWeightedChance(Position begin, Position end) {
    uint32_t count = static_cast<uint32_t>(end - begin);
    uint32_t total = 0;
    for (Position i = begin; i < end; ++i) total += m_hosts[i].Weight();
    for (Position i = begin; i < end; ++i) {
        m_hosts[i].groupSize = count;
        m_hosts[i].groupWeight = total;
    }
    Position b = begin;
    if (m_previous.groupSize == count && m_previous.groupWeight == total) {
        for (Position i = b; i < end; ++i) {
            if (m_hosts[i].PortAddress() != m_previous.PortAddress()) continue;
            std::swap(m_hosts[i], m_hosts[b]);
            total -= m_hosts[b].Weight();
            ++b;
        }
    }
    while (total != 0) {
        uint32_t r = DrawBelow(total);
        Position chosen = b;
        while (r >= m_hosts[chosen].Weight()) r -= m_hosts[chosen++].Weight();
        std::swap(m_hosts[chosen], m_hosts[b]);
        total -= m_hosts[b].Weight();
        ++b;
    }
    for (; b != end; ++b) std::swap(m_hosts[b], m_hosts[b + DrawBelow(static_cast<uint32_t>(end - b))]);
}

void HostSelector::MakeDistanceGroup() {
    if (m_untriedBegin != m_distanceEnd) return;
    MakePriorityGroup();
    auto groupBegin = m_hosts.begin() + static_cast<std::ptrdiff_t>(m_untriedBegin);
    auto groupEnd = m_hosts.begin() + static_cast<std::ptrdiff_t>(m_priorityEnd);
    while (m_pingTTL < m_maximumTTL) {
        InvestigateThisDistance();
        std::stable_sort(groupBegin, groupEnd, [](const HostSelectorEntry& a, const HostSelectorEntry& b) {
            return a.MaximumDistance() < b.MaximumDistance();
        });
        if (groupBegin->MaximumDistance() < cUnknownDistance) break;
        m_pingTTL = NextTimeToLive(m_pingTTL, m_maximumTTL, m_previous.MaximumDistance());
    }
    uint8_t distance = m_hosts[m_untriedBegin].MaximumDistance();
    m_distanceEnd = m_untriedBegin;
    while (m_distanceEnd < m_priorityEnd && m_hosts[m_distanceEnd].MaximumDistance() == distance) ++m_distanceEnd;
}

void HostSelector::InvestigateThisDistance() {
    UnixPlatform::SetOutgoingTimeToLive(m_socket.Get(), m_pingTTL);
    uint32_t previousDistance = m_previous.MaximumDistance();
    uint32_t repetitions = 1;
    if (m_minimalRepetition) {
        repetitions = m_pingTTL == previousDistance + 1 ? 2 : 1;
    } else if (m_pingTTL == previousDistance + 1) {
        repetitions = 4;
    } else {
        repetitions = m_pingTTL <= 3 ? 3 : m_pingTTL <= 7 ? 2 : 1;
    }
    for (uint32_t k = 0; k < repetitions; ++k) {
        SendPingsToThisDistance();
        SetReceiveTimeout(m_answerWindow);
        Instant deadline = Instant::Now() + m_answerWindow;
        uint32_t desired = CountDesiredAnswers();
        uint32_t answers = 0;
        while (answers < desired) {
            answers += ReceiveOneAnswer().answers;
            Instant now = Instant::Now();
            if (now >= deadline) break;
            Stir((deadline - now).Microseconds());
        }
    }
}

bool HostSelector::IsEligible(const HostSelectorEntry& host) const {
    return host.minimumDistance < m_pingTTL && m_pingTTL <= host.maximumDistance && m_pingTTL <= host.ttlLimit;
}

uint32_t HostSelector::CountDesiredAnswers() const {
    uint32_t count = 0;
    for (Position i = m_untriedBegin; i < m_priorityEnd; ++i) count += IsEligible(m_hosts[i]) ? 1 : 0;
    return count;
}

void HostSelector::SetReceiveTimeout(TimeInterval timeout) {
    UnixPlatform::SetReceiveTimeout(m_socket.Get(), timeout);
    m_receiveTimeout = timeout;
}

void HostSelector::SendPingsToThisDistance() {
    TimeInterval owed;
    uint32_t expected = 0;
    m_receiveTimeout = TimeInterval(-1);
    for (Position i = m_untriedBegin; i < m_priorityEnd; ++i) {
        if (!IsEligible(m_hosts[i])) continue;
        TimeInterval wait = TimeInterval::Milliseconds(owed.WholeMilliseconds());
        if (wait >= TimeInterval::Milliseconds(1)) {
            if (wait != m_receiveTimeout) SetReceiveTimeout(wait);
            Instant deadline = Instant::Now() + wait;
            AnswerCount received;
            while (received.reached == 0 && received.answers < expected) {
                AnswerCount one = ReceiveOneAnswer();
                received.answers += one.answers;
                received.reached += one.reached;
                if (Instant::Now() >= deadline) break;
            }
            // A candidate reached at this distance ends the sweep: the
            // nearest of the group is known.
            if (received.reached != 0) return;
            owed -= wait;
            expected -= std::min(expected, received.answers);
        }
        ++expected;
        SendPing(m_hosts[i]);
        owed += m_pingDelay;
    }
}

void HostSelector::SendPing(const HostSelectorEntry& host) {
    byte dataBytes[4];
    Data(dataBytes, sizeof dataBytes) << BigEndian<4>(host.address);
    ICMPEcho echo{m_identifier, static_cast<uint16_t>(m_pingTTL << 8), ConstData(dataBytes, sizeof dataBytes)};
    byte bodyBytes[8];
    Data bodyRest = Data(bodyBytes, sizeof bodyBytes) << echo;
    ICMPMessage request(ICMPMessage::cEchoRequest, 0, ConstData(bodyBytes, bodyRest.Start()));
    byte messageBytes[12];
    Data messageRest = Data(messageBytes, sizeof messageBytes) << request;
    m_log << "Pinging " << ConstData(AddressText(host.address)) << " at TTL " << static_cast<unsigned>(m_pingTTL);
    m_log.ReceiveEnd();
    UnixPlatform::Send(m_socket.Get(), host.address, ConstData(messageBytes, messageRest.Start()));
}

HostSelector::AnswerCount HostSelector::ReceiveOneAnswer() {
    byte bytes[cReceiveBufferSize];
    Buffer datagram(Data(bytes, sizeof bytes));
    UnixPlatform::Receive(m_socket.Get(), datagram);
    if (datagram.UsedLength() == 0) return {};
    return ProcessIncomingPacket(datagram.Used());
}

HostSelector::AnswerCount HostSelector::ProcessIncomingPacket(ConstData datagram) {
    try {
        IP4PacketIgnoringLength packet;
        datagram >> packet;
        if (packet.header.protocol != IP4Header::cProtocolICMP) return {};
        ICMPMessage message(packet.data);
        switch (message.type) {
        case ICMPMessage::cEchoReply:
            return ProcessEchoReply(message.body, packet.header.timeToLive);
        case ICMPMessage::cDestinationUnreachable:
            return ProcessHostUnreachable(message.body);
        case ICMPMessage::cTimeExceeded:
            return ProcessTimeExceeded(message.body, packet.header.source);
        default:
            return {};
        }
    } catch (const DebuggableException&) {
        // A short or malformed IPv4 packet or embedded field: reported below.
    } catch (const BadICMPMessage&) {
        // A damaged ICMP message: reported below.
    } catch (const ICMPEchoTooShort&) {
        // An echo without identifier and sequence: reported below.
    } catch (const ICMPErrorTooShort&) {
        // An error without its datagram: reported below.
    }
    // Another program's traffic or a damaged packet: it teaches nothing.
    m_log << "Received a packet we don't understand.";
    m_log.ReceiveEnd();
    return {};
}

HostSelector::AnswerCount HostSelector::ProcessEchoReply(ConstData body, uint8_t replyTimeToLive) {
    ICMPEcho echo;
    body >> echo;
    uint32_t sent = echo.sequenceNumber >> 8;
    if (echo.identifier != m_identifier || echo.data.Length() != 4 || sent == 0 || sent > m_pingTTL) return {};
    uint32_t r = replyTimeToLive;
    // A reply that started with the probe's own time-to-live (some routers
    // answer so) has lost one per hop on both ways; any other reply gives
    // the bound of the first time-to-live that reached the relay.
    uint32_t distance = (sent + r < cSymmetricTimeToLiveLimit && r < sent && (sent - r) % 2 == 0)
                            ? (sent - r) / 2 - 1
                            : sent - 1;
    IPAddress address = 0;
    echo.data >> BigEndian<4>(address);
    return RecordEchoReply(address, static_cast<uint8_t>(distance));
}

uint8_t HostSelector::OurEmbeddedRequest(ConstData embeddedIcmp) const {
    ICMPMessageIgnoringChecksum request;
    embeddedIcmp >> request;
    if (request.type != ICMPMessage::cEchoRequest || request.code != 0) return 0;
    ICMPEcho echo;
    request.body >> echo;
    uint32_t sent = echo.sequenceNumber >> 8;
    if (echo.identifier != m_identifier || sent == 0 || sent > m_pingTTL) return 0;
    return static_cast<uint8_t>(sent);
}

HostSelector::AnswerCount HostSelector::ProcessTimeExceeded(ConstData body, IPAddress gateway) {
    ICMPError error;
    body >> error;
    IP4PacketIgnoringLength embedded;
    error.datagram >> embedded;
    if (embedded.header.protocol != IP4Header::cProtocolICMP) return {};
    uint8_t sent = OurEmbeddedRequest(embedded.data);
    if (sent == 0) return {};
    return RecordTimeExceeded(embedded.header.destination, sent, gateway);
}

HostSelector::AnswerCount HostSelector::ProcessHostUnreachable(ConstData body) {
    ICMPError error;
    body >> error;
    IP4Packet embedded;
    error.datagram >> embedded;
    // Only our own probe's failure marks a relay unreachable: any other
    // program's traffic, or a forged message, must not exclude one.
    if (embedded.header.protocol != IP4Header::cProtocolICMP) return {};
    if (OurEmbeddedRequest(embedded.data) == 0) return {};
    return RecordHostUnreachable(embedded.header.destination);
}

HostSelector::AnswerCount HostSelector::RecordEchoReply(IPAddress address, uint8_t distance) {
    uint32_t changed = 0;
    for (Position i = m_untriedBegin; i < m_priorityEnd; ++i) {
        HostSelectorEntry& host = m_hosts[i];
        if (host.address != address || host.maximumDistance <= distance) continue;
        host.maximumDistance = distance;
        if (host.minimumDistance > distance) host.minimumDistance = distance;
        changed = 1;
    }
    m_log << "Received echo reply from " << ConstData(AddressText(address)) << " at distance "
          << static_cast<unsigned>(distance);
    m_log.ReceiveEnd();
    return {changed, changed};
}

HostSelector::AnswerCount HostSelector::RecordTimeExceeded(IPAddress address, uint8_t timeToLive, IPAddress gateway) {
    uint32_t changed = 0;
    for (Position i = m_untriedBegin; i < m_priorityEnd; ++i) {
        HostSelectorEntry& host = m_hosts[i];
        if (host.address != address || !(host.minimumDistance < timeToLive && timeToLive < host.maximumDistance))
            continue;
        host.minimumDistance = timeToLive;
        if (timeToLive <= HostSelectorEntry::cGatewaySlots) host.gateways[timeToLive - 1] = gateway;
        changed = 1;
    }
    m_log << "Received time exceeded for " << ConstData(AddressText(address)) << " at distance "
          << static_cast<unsigned>(timeToLive) << " from gateway " << ConstData(AddressText(gateway));
    m_log.ReceiveEnd();
    return {changed, 0};
}

HostSelector::AnswerCount HostSelector::RecordHostUnreachable(IPAddress address) {
    uint32_t changed = 0;
    for (Position i = m_untriedBegin; i < m_priorityEnd; ++i) {
        HostSelectorEntry& host = m_hosts[i];
        if (host.address != address || host.minimumDistance >= cUnknownDistance ||
            host.maximumDistance != cUnknownDistance)
            continue;
        host.minimumDistance = cUnknownDistance;
        changed = 1;
    }
    m_log << "Received host unreachable for " << ConstData(AddressText(address));
    m_log.ReceiveEnd();
    return {changed, 0};
}

void HostSelector::CheckInvariant() const {
#ifndef NDEBUG
    assert(m_untriedBegin <= m_distanceEnd && m_distanceEnd <= m_priorityEnd && m_priorityEnd <= m_hosts.size());
    assert(std::is_sorted(m_hosts.begin(), m_hosts.end(), [](const HostSelectorEntry& a, const HostSelectorEntry& b) {
        return a.Priority() < b.Priority();
    }));
#endif
}
