// Wake-on-LAN forwarding's table on an injected time line: the capacity and
// rate a configuration gives, forward requests and other agents' packets,
// the send bursts within the rate, the hold after a lower agent sent the
// same address, the inactivity cleanup, and the activity lines.
#include "agent/commands/WOLActivityTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "agent/commands/BroadcastWOLMessage.h"
#include "agent/commands/MACAddressToText.h"
#include "agent/commands/WOLActivityLogger.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UILogData.h"

namespace {

constexpr uint32_t cSubnet = 0x0A320000;  // 10.50.0.0/24
constexpr uint32_t cMask24 = 0xFFFFFF00;
constexpr uint32_t cOwn = 0x0A320005;
const Instant cStart(Instant(1700000000LL * 1000000));

ClientWOLForwardingParameters Parameters(uint32_t mask = cMask24, uint32_t rate = 10) {
    ClientWOLForwardingParameters parameters;
    parameters.forwardingEnabled = true;
    parameters.debugLogging = true;
    parameters.adapterAddress = cOwn;
    parameters.subnetAddress = cSubnet & mask;
    parameters.subnetMask = mask;
    parameters.packetsPerSecond = rate;
    return parameters;
}

// The 120 MAC slots of a forward request with these addresses in front.
std::string Slots(const std::vector<MACAddress>& macs) {
    std::string slots(120, '\0');
    for (size_t i = 0; i < macs.size(); ++i)
        for (int b = 0; b < 6; ++b) slots[6 * i + b] = static_cast<char>(macs[i] >> (8 * (5 - b)));
    return slots;
}

class WOLActivityTableTest : public ::testing::Test {
protected:
    WOLActivityTableTest() : m_manager(m_queue, m_queue, m_queue, IOManSettings{}) { m_logger.Configure(true, &m_manager); }

    void Request(const std::vector<MACAddress>& macs, Instant now, uint32_t slots = 20) {
        std::string bytes = Slots(macs);
        m_table.OnForwardRequest(now, slots, IP4Subnet(cSubnet, 24), static_cast<uint32_t>(macs.size()),
                                 ConstData(bytes), m_logger);
    }
    void Heard(uint32_t sender, MACAddress mac, Instant now) {
        std::string bytes = Slots({mac}).substr(0, 96);
        m_table.OnMagicPacket(now, sender, ConstData(bytes), m_logger);
    }
    // The targets one burst sends.
    std::vector<MACAddress> Burst(Instant now) {
        std::vector<MACAddress> sent;
        m_table.StartSendBurst();
        BroadcastCommand command;
        while (m_table.NextBroadcast(now, m_logger, command)) {
            EXPECT_EQ(command.destination, 0x0A3200FFu);
            sent.push_back(command.target);
        }
        return sent;
    }
    // The activity lines so far, without their times.
    std::vector<std::string> Lines() {
        std::deque<std::unique_ptr<UIData>> records;
        m_queue.ReadMessages(records);
        std::vector<std::string> lines;
        for (const auto& record : records) {
            const auto& log = dynamic_cast<const UILogData&>(*record);
            EXPECT_TRUE(log.debug);
            EXPECT_LE(log.text.size(), 255u);
            lines.push_back(log.text.substr(log.text.find(": ") + 2));
        }
        return lines;
    }

    UIDataQueue m_queue;
    IOMan m_manager;
    WOLActivityLogger m_logger;
    WOLActivityTable m_table;
};

TEST_F(WOLActivityTableTest, CapacityAndRateFromTheParameters) {
    struct Case {
        uint32_t mask;
        uint32_t rate;
        uint32_t capacity;
        uint32_t broadcast;
        uint32_t packetsPerSecond;
        uint32_t allowance;
        int64_t interval;
    } cases[] = {
        {0xFFFFFF00, 5, 255, 0x0A3200FF, 5, 1, 200000},   {0xFFFFF000, 100, 1023, 0x0A320FFF, 100, 10, 10000},
        {0xFFFFFFFF, 10, 0, 0x0A320005, 10, 1, 100000},   {0xFFFFFF00, 0, 255, 0x0A3200FF, 1, 1, 1000000},
        {0xFFFFFF00, 150, 255, 0x0A3200FF, 100, 10, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ClientWOLForwardingParameters parameters = Parameters(c.mask, c.rate);
        if (c.mask == 0xFFFFFFFF) parameters.subnetAddress = cOwn;
        m_table.Configure(parameters, cStart);
        EXPECT_TRUE(m_table.IsForwarding());
        EXPECT_EQ(m_table.Capacity(), c.capacity);
        EXPECT_EQ(m_table.BroadcastAddress(), c.broadcast);
        EXPECT_EQ(m_table.RateLimiter().packetsPerSecond, c.packetsPerSecond);
        EXPECT_EQ(m_table.RateLimiter().perBurstAllowance, c.allowance);
        EXPECT_EQ(m_table.RateLimiter().sendInterval.Microseconds(), c.interval);
        EXPECT_TRUE(m_table.Holds(parameters));
    }
    ClientWOLForwardingParameters other = Parameters();
    other.subnetPassword[0] = 'x';
    EXPECT_FALSE(m_table.Holds(other));
    m_table.Release();
    EXPECT_FALSE(m_table.IsForwarding());
}

TEST_F(WOLActivityTableTest, ForwardRequestsAndTheFullTable) {
    ClientWOLForwardingParameters slash32 = Parameters(0xFFFFFFFF);
    slash32.subnetAddress = cOwn;
    m_table.Configure(slash32, cStart);
    std::string bytes = Slots({0x001a2b3c4d5e});
    m_table.OnForwardRequest(cStart, 20, IP4Subnet(cOwn, 32), 1, ConstData(bytes), m_logger);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Recv wolf packet(ignore table full)."});

    m_table.Configure(Parameters(), cStart);
    Request({0x001a2b3c4d5e, 0x0000000000aa}, cStart + TimeInterval::Seconds(1));
    Request({0x001a2b3c4d5e}, cStart + TimeInterval::Seconds(2), 19);
    m_table.OnForwardRequest(cStart, 20, IP4Subnet(0x0A330000, 24), 1, ConstData(bytes), m_logger);
    EXPECT_EQ(m_table.RateLimiter().lastActivity, cStart + TimeInterval::Seconds(1));
    EXPECT_EQ(m_table.EntryCount(), 2u);
    EXPECT_EQ(m_table.PendingCount(), 2u);
    EXPECT_EQ(Burst(cStart + TimeInterval::Seconds(3)), (std::vector<MACAddress>{0x001a2b3c4d5e, 0xaa}));
    // Sent before: logged, never sent again until the table is emptied.
    Request({0x001a2b3c4d5e}, cStart + TimeInterval::Seconds(4));
    EXPECT_TRUE(Burst(cStart + TimeInterval::Seconds(5)).empty());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Recv wolf packet(add) 00-1a-2b-3c-4d-5e, pending.",
                           "Recv wolf packet(add) 00-00-00-00-00-aa, pending.",
                           "Send magic packet 00-1a-2b-3c-4d-5e, sent.",
                           "Send magic packet 00-00-00-00-00-aa, sent.",
                           "Recv wolf packet(already in table) 00-1a-2b-3c-4d-5e, sent.",
                       }));
    // The last activity was the request at 4 s.
    EXPECT_FALSE(m_table.CheckInactivity(cStart + TimeInterval::Seconds(304), WOLActivityTable::cInactivityTime));
    EXPECT_TRUE(m_table.CheckInactivity(cStart + TimeInterval::Seconds(304) + TimeInterval(1),
                                        WOLActivityTable::cInactivityTime));
    EXPECT_EQ(m_table.EntryCount(), 0u);
    Request({0x001a2b3c4d5e}, cStart + TimeInterval::Seconds(306));
    EXPECT_EQ(Burst(cStart + TimeInterval::Seconds(307)), std::vector<MACAddress>{0x001a2b3c4d5e});
}

TEST_F(WOLActivityTableTest, BurstsKeepTheSubnetRate) {
    m_table.Configure(Parameters(cMask24, 5), cStart);
    std::vector<MACAddress> macs;
    for (MACAddress mac = 1; mac <= 20; ++mac) macs.push_back(mac);
    Request(macs, cStart);
    // The first burst may use the whole second's budget; then one per burst.
    EXPECT_EQ(Burst(cStart).size(), 5u);
    EXPECT_EQ(Burst(cStart).size(), 1u);
    // Another agent's packets count against the same budget.
    Heard(0x0A320009, 0x77, cStart);
    EXPECT_EQ(Burst(cStart).size(), 0u);
    EXPECT_EQ(Burst(cStart).size(), 1u);
    EXPECT_EQ(m_table.PendingCount(), 13u);
}

TEST_F(WOLActivityTableTest, HigherAgentHoldsBackAfterTheLowerOneSent) {
    m_table.Configure(Parameters(), cStart);
    Request({0x10, 0x20, 0x30}, cStart);
    m_table.StartSendBurst();
    BroadcastCommand command;
    ASSERT_TRUE(m_table.NextBroadcast(cStart, m_logger, command));
    Heard(0x0A320009, 0x10, cStart);  // higher than this agent
    EXPECT_FALSE(m_table.Hold());
    Heard(0x0A320003, 0x10, cStart + TimeInterval::Seconds(1));  // lower
    EXPECT_TRUE(m_table.Hold());
    Heard(0x0A320003, 0x20, cStart + TimeInterval::Seconds(2));  // another agent took this one
    Heard(0x0B000001, 0x30, cStart + TimeInterval::Seconds(2));
    Heard(cOwn, 0x30, cStart + TimeInterval::Seconds(2));
    EXPECT_TRUE(Burst(cStart + TimeInterval::Seconds(61)).empty());
    EXPECT_EQ(Burst(cStart + TimeInterval::Seconds(62)), std::vector<MACAddress>{0x30});
    EXPECT_FALSE(m_table.Hold());
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "Recv wolf packet(add) 00-00-00-00-00-10, pending.",
                           "Recv wolf packet(add) 00-00-00-00-00-20, pending.",
                           "Recv wolf packet(add) 00-00-00-00-00-30, pending.",
                           "Send magic packet 00-00-00-00-00-10, sent.",
                           // Hearing an entry it holds sent elsewhere names no entry.
                           "Recv magic packet(from higher IP)",
                           "Recv magic packet(from lower IP so delay)",
                           "Recv magic packet(became not pending)",
                           "Recv magic packet(ignore subnet mismatch).",
                           "Recv magic packet(ignore self).",
                           "Send magic packet 00-00-00-00-00-30, sent.",
                       }));
}

TEST_F(WOLActivityTableTest, LinesAreCutAt255Characters) {
    m_logger.Log(cStart, std::string(400, 'x'));
    std::deque<std::unique_ptr<UIData>> records;
    m_queue.ReadMessages(records);
    ASSERT_EQ(records.size(), 1u);
    const std::string& text = dynamic_cast<const UILogData&>(*records[0]).text;
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(text.find(": ")), ": " + std::string(255 - text.find(": ") - 2, 'x'));
    WOLActivityLogger quiet;
    quiet.Configure(false, &m_manager);
    quiet.Log(cStart, "nothing");
    EXPECT_FALSE(m_queue.IsPendingMessage());
}

TEST(MACAddressToTextTest, SixLowerCaseHexBytes) {
    EXPECT_EQ(MACAddressToText(0x001a2b3c4d5e).String(), "00-1a-2b-3c-4d-5e");
    EXPECT_EQ(MACAddressToText(0xFFFFFFFFFFFF).String(), "ff-ff-ff-ff-ff-ff");
    EXPECT_EQ(MACAddressToText(0).String(), "00-00-00-00-00-00");
}

}  // namespace
