// HostSelector: orders relay candidates for one selection pass and hands them
// out one at a time, best first: lowest priority value, then fewest routers
// away as measured by ICMP echo probes of growing time-to-live, then a random
// order weighted by each candidate's weight (the relay chosen last time kept
// in front while its group is unchanged). Candidates reported unreachable are
// skipped. The selector owns its candidates and its raw ICMP socket; one
// thread uses it, and probing blocks that thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/errors/DebuggingLog.h"
#include "foundation/streams/DataReceiver.h"
#include "foundation/time/Instant.h"
#include "runtime/network/HostSelectorEntry.h"
#include "transport/relay/ICMPSocket.h"

// Every candidate has been handed out or skipped.
struct NoMoreHosts {};

using HostSelectorLog = DebuggingLog<1>;

class HostSelector {
public:
    // Answers read: those that taught something, and the echo replies among
    // them that shortened a candidate's distance.
    struct AnswerCount {
        uint32_t answers = 0;
        uint32_t reached = 0;
    };

    static constexpr TimeInterval cAnswerWindow = TimeInterval(30000);
    static constexpr uint32_t cReceiveBufferSize = 1000;

    // Opens the ICMP socket (SocketError), sorts the candidates by priority.
    // Probes use time-to-live values below maximumTTL; pingDelay is the pause
    // owed after each probe; previous is the entry chosen by the last pass;
    // minimalRepetition chooses the short table of probe repetitions. Trace
    // lines go to trace, which must outlive the selector. The time is the
    // process's clock (Instant::Now), which has whole seconds, so a waiting
    // step without answers lasts until the second changes.
    HostSelector(std::vector<HostSelectorEntry> hosts, unsigned char maximumTTL, TimeInterval pingDelay,
                 const HostSelectorEntry& previous, bool minimalRepetition);
    HostSelector(std::vector<HostSelectorEntry> hosts, unsigned char maximumTTL, TimeInterval pingDelay,
                 const HostSelectorEntry& previous, bool minimalRepetition, DataReceiver& trace);
    HostSelector(const HostSelector&) = delete;
    HostSelector& operator=(const HostSelector&) = delete;

    // The next candidate, with what was learned about it. Throws NoMoreHosts
    // when none is left; SocketError when probing fails.
    HostSelectorEntry SelectHost();

    // The time-to-live probed after t: t + t/10 + 1, but never skipping the
    // previous relay's distance, its successor or maximumTTL - 1, and at most
    // maximumTTL (which ends probing).
    static uint8_t NextTimeToLive(uint32_t t, uint32_t maximumTTL, uint32_t previousDistance);

private:
    using Position = size_t;

    void MakePriorityGroup();
    void MakeDistanceGroup();
    void OrderByWeightedChance(Position begin, Position end);
    void InvestigateThisDistance();
    void SendPingsToThisDistance();
    void SendPing(const HostSelectorEntry& host);
    bool IsEligible(const HostSelectorEntry& host) const;
    uint32_t CountDesiredAnswers() const;
    void SetReceiveTimeout(TimeInterval timeout);
    AnswerCount ReceiveOneAnswer();
    AnswerCount ProcessIncomingPacket(ConstData datagram);
    AnswerCount ProcessEchoReply(ConstData body, uint8_t replyTimeToLive);
    AnswerCount ProcessTimeExceeded(ConstData body, IPAddress gateway);
    AnswerCount ProcessHostUnreachable(ConstData body);
    // The sent time-to-live of an echo request of ours (identifier, a
    // time-to-live up to the one probed) embedded in an ICMP error; 0 for
    // anything else.
    uint8_t OurEmbeddedRequest(ConstData embeddedIcmp) const;
    AnswerCount RecordEchoReply(IPAddress address, uint8_t distance);
    AnswerCount RecordTimeExceeded(IPAddress address, uint8_t timeToLive, IPAddress gateway);
    AnswerCount RecordHostUnreachable(IPAddress address);
    void CheckInvariant() const;

    TimeInterval m_pingDelay;
    TimeInterval m_answerWindow = cAnswerWindow;
    uint8_t m_maximumTTL;
    bool m_minimalRepetition;
    AutoICMPSocket m_socket;
    uint16_t m_identifier;
    std::vector<HostSelectorEntry> m_hosts;
    Position m_untriedBegin = 0;
    Position m_distanceEnd = 0;
    Position m_priorityEnd = 0;
    uint8_t m_pingTTL = 1;
    HostSelectorEntry m_previous;
    HostSelectorLog m_log;
    // The receive time-out last set on the socket, to skip repeating it.
    TimeInterval m_receiveTimeout = TimeInterval(-1);
};
