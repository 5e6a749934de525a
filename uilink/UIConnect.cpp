#include "uilink/UIConnect.h"

#include <atomic>
#include <iterator>

#include "actions/lifecycle/ActionManager.h"
#include "evaluation/MessageLocation.h"
#include "foundation/errors/DebuggableException.h"
#include "foundation/time/Instant.h"
#include "sites/Site.h"
#include "runtime/logs/EMsg.h"
#include "runtime/logs/Log.h"
#include "uilink/UICommandData.h"
#include "uilink/UILogData.h"

UIDataQueue& MainToIOManagerQueue() {
    static UIDataQueue& queue = *new UIDataQueue;
    return queue;
}

UIDataQueue& IOManagerToMainQueue() {
    static UIDataQueue& queue = *new UIDataQueue;
    return queue;
}

UIDataQueue& CommandQueue() {
    static UIDataQueue& queue = *new UIDataQueue;
    return queue;
}

void WriteToIOMan(std::unique_ptr<UIData> record) { MainToIOManagerQueue().WriteMessage(std::move(record)); }

void ReadFromIOMan(std::deque<std::unique_ptr<UIData>>& records) {
    // The queue swaps lists: take them into an empty one, so that nothing
    // the caller holds goes into the queue.
    std::deque<std::unique_ptr<UIData>> taken;
    IOManagerToMainQueue().ReadMessages(taken);
    records.insert(records.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
}

namespace {

std::atomic<bool> s_uiUseLocale{false};

}  // namespace

bool GetUIUseLocale() { return s_uiUseLocale.load(); }

void SetUIUseLocale(bool useLocale) { s_uiUseLocale.store(useLocale); }

bool ReadCommand(ControlCommand& command) {
    std::unique_ptr<UIData> record;
    while (CommandQueue().ReadMessage(record)) {
        try {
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
        } catch (const DebuggableException&) {
            // One bad record must not hold up the commands behind it.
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
    if (first < 0 || end < first) return;
    ActionManager::The().RemoveAdviceIndices(static_cast<unsigned long>(first), static_cast<unsigned long>(end));
}

namespace {

constexpr uint64_t cMinimalStandardModulus = 2147483647;  // 2^31 - 1
constexpr uint64_t cMinimalStandardMultiplier = 16807;
uint64_t s_randomState = 0;

}  // namespace

uint32_t UIConnect::GetRandomNumber(const Site& site) {
    if (s_randomState == 0) {
        // FNV-1a over the site's URL text, mixed with the time, folded into
        // the generator's range 1 .. 2^31 - 2.
        uint64_t hash = 1469598103934665603ull;
        for (const char* c = site.UrlText().CString(); *c; ++c) {
            hash ^= static_cast<unsigned char>(*c);
            hash *= 1099511628211ull;
        }
        hash ^= static_cast<uint64_t>(Instant::Now().Microseconds());
        s_randomState = hash % (cMinimalStandardModulus - 1) + 1;
    }
    s_randomState = s_randomState * cMinimalStandardMultiplier % cMinimalStandardModulus;
    return static_cast<uint32_t>(s_randomState);
}

void UIConnect::ResetRandomNumbers() { s_randomState = 0; }
