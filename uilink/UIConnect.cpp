/*
 * Carries records between the main thread and the I/O manager thread, and passes index changes and
 * stop queries on to the managers concerned. The three queues are separate process-wide objects:
 * WriteToIOMan fills the first, ReadFromIOMan empties the second in one step, and ReadCommand
 * takes from the third until it meets a command. The random generator keeps its state in two
 * unlocked variables and seeds itself from a site and the clock when it is first asked.
 */
#include "uilink/UIConnect.h"

#include <sys/time.h>

#include <atomic>
#include <iterator>

#include "actions/lifecycle/ActionManager.h"
#include "evaluation/content/MessageLocation.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/lifetime/ProcessWide.h"
#include "foundation/time/Instant.h"
#include "runtime/control/ControlManager.h"
#include "sites/Site.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "uilink/UICommandData.h"
#include "uilink/UILogData.h"

UIDataQueue& MainToIOManagerQueue() {
    static ProcessWide<UIDataQueue> queue;
    return *queue;
}

UIDataQueue& IOManagerToMainQueue() {
    static ProcessWide<UIDataQueue> queue;
    return *queue;
}

UIDataQueue& CommandQueue() {
    static ProcessWide<UIDataQueue> queue;
    return *queue;
}

void WriteToIOMan(std::unique_ptr<UIData> record) { MainToIOManagerQueue().WriteMessage(std::move(record)); }

void ReadFromIOMan(std::deque<std::unique_ptr<UIData>>& records) {
    // The queue swaps lists: take them into an empty one, so that nothing
    // the caller holds goes into the queue.
    std::deque<std::unique_ptr<UIData>> taken;
    IOManagerToMainQueue().ReadMessages(taken);
    records.insert(records.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

bool ReadCommand(ControlCommand& command) {
    std::unique_ptr<UIData> record;
    // A record leaves the queue before it is handled, so one that throws is not met again. Records
    // behind a returned command stay queued for the next call.
    while (CommandQueue().ReadMessage(record)) {
        try {
            // The type number alone picks the cast, so a record must be of the class its number
            // stands for.
            switch (record->Type()) {
            case UIDataType::Command:
                command = static_cast<const UICommandData&>(*record).command;
                return true;
            case UIDataType::Log: {
                const UILogData& line = static_cast<const UILogData&>(*record);
                // The listener's lines carry what peers sent; they reach the
                // event file as the log would write them.
                if (line.debug) {
                    EMsg::UDPMessage(Log::Loggable(line.text.c_str()).CString());
                } else {
                    Log::MakeEntry(line.text.c_str());
                }
                break;
            }
            default:
                break;
            }
        } catch (...) {
            // One bad record (a log that cannot be written) must not hold up
            // the commands behind it.
        }
    }
    return false;
}

// ---- UIConnect -----------------------------------------------------------------

void UIConnect::LocationRelevant(const MessageLocation& item, bool relevant) {
    // The record is the index's own; the notification may mark it.
    MessageLocation& location = const_cast<MessageLocation&>(item);
    if (!location.Has(Notation::cUserNotify)) location.SetUserNotify(true);
    ActionManager::The().LocationRelevant(item, relevant);
}

void UIConnect::RemoveAdviceIndices(int first, int end) {
    // The casts below would turn a negative handle into a huge unsigned value. An empty range,
    // with first equal to end, is still forwarded.
    if (first < 0 || end < first) return;
    ActionManager::The().RemoveAdviceIndices(static_cast<unsigned long>(first), static_cast<unsigned long>(end));
}

unsigned long UIConnect::GetSiteCount() {
    unsigned long count = 0;
    for (const Site* site = Site::list; site; site = site->Next()) ++count;
    return count;
}

Site* UIConnect::GetSite(unsigned long n) {
    Site* site = Site::list;
    // With two sites in the list, n = 1 gives the second and n = 2 runs off the end to null.
    for (; site && n > 0; --n) site = site->Next();
    return site;
}

bool UIConnect::ProgressGetStopped() { return ControlManager::The().GetStopRequest(); }

Stringy UIConnect::GetTechSupportSite() { return Stringy("https://support.ziv.example/"); }

Stringy UIConnect::GetTechSupportReplyTo() { return Stringy("support@ziv.example"); }

namespace {

constexpr int64_t cMinimalStandardModulus = 2147483647;  // 2^31 - 1
constexpr int64_t cMinimalStandardMultiplier = 16807;
// Schrage's decomposition of the modulus: m = a q + r.
constexpr int64_t cSchrageQuotient = 127773;
// The parts must fit together: 16807 * 127773 + 2836 = 2147483647.
constexpr int64_t cSchrageRemainder = 2836;
bool s_randomSeeded = false;
int64_t s_randomState = 1;

}  // namespace

uint32_t GetSomeBits(const Site& site) {
    const uint32_t processing = static_cast<uint32_t>(site.Statistics().processingTime.Microseconds()) & 0xFFF;
    timeval now{};
    uint32_t clock = 0;
    if (gettimeofday(&now, nullptr) == 0) clock = (static_cast<uint32_t>(now.tv_usec) & 0xFFFF) << 12;
    // The three fields do not overlap: the pass count fills bits 0 to 2, the processing time bits
    // 3 to 14 and the clock bits 15 to 30. A processing time of 5, a clock of 1 and a pass count
    // of 9 give ((5 + 4096) << 3) + 1 = 32809.
    return ((processing + clock) << 3) + (site.Statistics().passCount & 0x7);
}

void UIConnect::SeedRandomNumbers(uint32_t seed) {
    s_randomState = static_cast<int64_t>(seed) % cMinimalStandardModulus;
    if (s_randomState == 0) s_randomState = 1;
    s_randomSeeded = true;
}

uint32_t UIConnect::GetRandomNumber(const Site& site) {
    if (!s_randomSeeded) SeedRandomNumbers(GetSomeBits(site));
    const int64_t high = s_randomState / cSchrageQuotient;
    const int64_t low = s_randomState % cSchrageQuotient;
    // State 1 has high 0 and low 1 and gives 16807. State 127773 has high 1 and low 0 and gives
    // -2836, which the next step lifts to 2147480811, the same as 16807 * 127773.
    int64_t next = cMinimalStandardMultiplier * low - cSchrageRemainder * high;
    if (next < 0) next += cMinimalStandardModulus;
    s_randomState = next;
    return static_cast<uint32_t>(next);
}

void UIConnect::ResetRandomNumbers() { s_randomSeeded = false; }
