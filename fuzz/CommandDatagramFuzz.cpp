// The listener's datagram classifier with the wake-on-LAN forwarding table:
// the input configures a subnet and rate, then is a run of events, each a
// time step, a sender (the relay, this agent, a lower or higher agent of the
// subnet, or an outsider) and a datagram (raw bytes or one of the forms with
// fuzzed fields), or a send burst, or an inactivity check. After each event
// the table holds no more entries than its capacity and its pending count
// is the number of pending entries; a burst never sends more than the rate
// leaves it, and nothing is sent twice before the table is emptied.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "FuzzBytes.h"
#include "agent/commands/CommandDatagramReader.h"
#include "agent/commands/WOLActivityLogger.h"
#include "agent/commands/WOLActivityTable.h"
#include "foundation/bytes/ByteOrder.h"
#include "uilink/IOMan.h"
#include "uilink/UIDataQueue.h"

namespace {

constexpr uint32_t cSubnet = 0x0A000000;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckTable(const WOLActivityTable& table) {
    Check(table.EntryCount() <= table.Capacity());
    uint32_t pending = 0;
    for (uint32_t i = 0; i < table.EntryCount(); ++i) pending += table.Entry(i).pending ? 1 : 0;
    Check(pending == table.PendingCount());
}

void Put(std::vector<uint8_t>& out, const char* text) {
    while (*text) out.push_back(static_cast<uint8_t>(*text++));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A MAC address from a small set, so that requests and packets meet.
void PutMac(std::vector<uint8_t>& out, FuzzBytes& in) {
    uint64_t mac = in.Take(1) % 24;
    for (int shift = 40; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(mac >> shift));
}

std::vector<uint8_t> Datagram(FuzzBytes& in, uint32_t subnet, uint32_t prefix) {
    std::vector<uint8_t> out;
    switch (in.Take(1) % 6) {
        case 0: {
            uint32_t length = static_cast<uint32_t>(in.Take(2) % 600);
            for (uint32_t i = 0; i < length; ++i) out.push_back(static_cast<uint8_t>(in.Take(1)));
            return out;
        }
        case 1:
            Put(out, "ZIV10");
            Put32(out, static_cast<uint32_t>(in.Take(1)));
            Put32(out, static_cast<uint32_t>(in.Take(1)));
            Put32(out, static_cast<uint32_t>(in.Take(4)));
            Put(out, "DONE");
            return out;
        case 2:
            Put(out, "ZIV11");
            for (int i = 0; i < 4; ++i) Put32(out, static_cast<uint32_t>(in.Take(1)));
            Put(out, "DONE");
            return out;
        case 3: {
            Put(out, "ZIV12");
            Put32(out, static_cast<uint32_t>(in.Take(1)));
            uint64_t variant = in.Take(1);
            Put32(out, variant & 1 ? static_cast<uint32_t>(in.Take(1)) : WOLActivityTable::cForwardSlotCount);
            Put32(out, variant & 2 ? static_cast<uint32_t>(in.Take(4)) : subnet);
            out.push_back(static_cast<uint8_t>(variant & 4 ? in.Take(1) : prefix));
            uint32_t count = static_cast<uint32_t>(variant & 8 ? in.Take(4) : in.Take(1) % 21);
            Put32(out, count);
            for (int i = 0; i < 20; ++i) PutMac(out, in);
            Put(out, "DONE");
            return out;
        }
        default: {
            Put(out, "ZIVWol");
            for (int i = 0; i < 6; ++i) out.push_back(0xFF);
            std::vector<uint8_t> mac;
            PutMac(mac, in);
            for (int i = 0; i < 16; ++i) out.insert(out.end(), mac.begin(), mac.end());
            if (in.Take(1) & 1)
                for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(in.Take(1)));
            Put(out, "DONE");
            return out;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    UIDataQueue queue;
    IOMan manager(queue, queue, queue, IOManSettings{});
    WOLActivityTable table;
    WOLActivityLogger logger;
    logger.Configure(in.Take(1) & 1, &manager);
    CommandDatagramReader reader(manager, table, logger);

    uint32_t prefix = 16 + static_cast<uint32_t>(in.Take(1) % 17);
    uint32_t mask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
    uint32_t subnet = cSubnet & mask;
    uint32_t own = subnet | (static_cast<uint32_t>(in.Take(1)) & ~mask);
    const uint32_t relay = 0xC0A80001;
    ClientWOLForwardingParameters parameters;
    parameters.forwardingEnabled = in.Take(1) % 8 != 0;
    parameters.adapterAddress = own;
    parameters.subnetAddress = subnet;
    parameters.subnetMask = mask;
    parameters.packetsPerSecond = static_cast<uint32_t>(in.Take(1));
    parameters.relayAddress = relay;
    Instant now(1700000000LL * 1000000);
    if (parameters.forwardingEnabled) table.Configure(parameters, now);
    reader.SetRelayAddress(relay);

    std::set<MACAddress> sentSinceEmpty;
    std::deque<std::unique_ptr<UIData>> records;
    uint32_t hostBits = ~mask;
    uint32_t ownHost = own & hostBits;
    const uint32_t senders[] = {relay, own, subnet | (ownHost ? ownHost - 1 : 0),
                                subnet | (ownHost < hostBits ? ownHost + 1 : ownHost), 0x0B000001};
    // About four input bytes make an event; the bytes past the end read 0.
    size_t events = std::min<size_t>(size / 4, 2000);
    for (size_t event = 0; event < events; ++event) {
        uint64_t kind = in.Take(1);
        now += TimeInterval::Milliseconds(static_cast<int64_t>(in.Take(2)) * 50);
        table.ClampLastActivity(now);
        switch (kind % 8) {
            case 0: {
                table.StartSendBurst();
                const WOLRateLimiter& rate = table.RateLimiter();
                uint32_t before = rate.sentCounter;
                uint32_t sends = 0;
                BroadcastCommand command;
                while (table.NextBroadcast(now, logger, command)) {
                    ++sends;
                    Check(command.destination == (subnet | ~mask));
                    Check(sentSinceEmpty.insert(command.target).second);
                }
                Check(before + sends <= std::max(before, rate.packetsPerSecond));
                break;
            }
            case 1:
                if (table.CheckInactivity(now, WOLActivityTable::cInactivityTime)) sentSinceEmpty.clear();
                break;
            default: {
                uint32_t sender = senders[in.Take(1) % 5];
                std::vector<uint8_t> datagram = Datagram(in, subnet, prefix);
                reader.Read(now, sender, ConstData(datagram.data(), static_cast<uint32_t>(datagram.size())));
                break;
            }
        }
        CheckTable(table);
        if (table.EntryCount() == 0) sentSinceEmpty.clear();
        queue.ReadMessages(records);
        records.clear();
    }
    return 0;
}
