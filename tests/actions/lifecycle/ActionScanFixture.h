// The set-up the scan and answer tests share: an action site's content file
// merged into the content index (a group leader 1 with the sub-actions 2 and
// 4, the leaf actions 5 to 8 and, after 5, the result item of 5) and a
// content site's file with the action 9; the manager on a fixed clock that
// tests move; the UI and report hooks recording what the manager posts and
// asks; the scan's TakeAction recorded (its answer chosen by the test) and
// its stopwatch on a clock that advances by a chosen step at each reading;
// event messages in a file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "actions/items/ActionStateFlags.h"
#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionReportHooks.h"
#include "actions/lifecycle/ActionScanner.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "evaluation/content/MessageLocation.h"
#include "evaluation/content/AdviceList.h"
#include "evaluation/content/MessageFile.h"
#include "evaluation/notations/NotationCache.h"
#include "evaluation/notations/NotationReference.h"
#include "runtime/TestConfigFile.h"
#include "runtime/storage/StoragePath.h"
#include "sites/Notation.h"
#include "sites/Site.h"
#include "support/ContentIndexMerge.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"

namespace actionscan {

constexpr int64_t cSecond = 1000000;
constexpr uint64_t cResultOf5 = 5 | 0x80000000u;

// What the hooks and the scan's taker saw, and how they answer.
struct Recorder {
    std::vector<ActionScanner::TakeRequest> takes;
    bool takeAnswer = false;
    bool takeRemoves = false;
    bool takeThrows = false;
    std::vector<std::pair<ActionUIRemoval, uint64_t>> removals;
    std::vector<ActionMessageContent> messages;
    int reportsPending = 0;
    int forcedReports = 0;
    // Called by TakeReplies (the UI link's dispatcher); none: no replies.
    void (*replies)() = nullptr;
};
inline Recorder gRecorder;

// The process's clock in these tests (the fixture installs it): the wall
// clock stands still until a test moves it; each elapsed-time reading moves
// on by the step a test sets.
inline SimulatedClock gClock;
inline bool Take(ActionRunner&, const ActionScanner::TakeRequest& request, bool& remove) {
    gRecorder.takes.push_back(request);
    if (gRecorder.takeThrows) throw std::runtime_error("taking failed");
    remove = gRecorder.takeRemoves;
    return gRecorder.takeAnswer;
}
inline void Removal(ActionUIRemoval removal, uint64_t id) { gRecorder.removals.emplace_back(removal, id); }
inline void Message(const ActionMessageContent& message) { gRecorder.messages.push_back(message); }
inline void Replies() {
    if (gRecorder.replies) gRecorder.replies();
}
inline void ReportPending() { ++gRecorder.reportsPending; }
inline void ForcedReport() { ++gRecorder.forcedReports; }

// Puts the scan's taker back.
class ScannerSeams {
public:
    ScannerSeams() : m_taker(ActionScanner::SetTaker(&Take)) {}
    ~ScannerSeams() { ActionScanner::SetTaker(m_taker); }
    ScannerSeams(const ScannerSeams&) = delete;
    ScannerSeams& operator=(const ScannerSeams&) = delete;

private:
    ActionScanner::Taker m_taker;
};

inline ActionOfferContent Offer(uint64_t id) {
    ActionOfferContent offer;
    offer.id = id;
    return offer;
}

inline std::string Action(uint64_t id) {
    return "Content-Type: multipart/related; boundary=R\r\nX-Kestle-Id: " + std::to_string(id) +
           "\r\n\r\n--R\r\nContent-Type: application/x-tavrel-itclient-action\r\n\r\nscript\r\n--R--\r\n";
}

inline const std::string cActionContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n"
    "--TOP\r\nContent-Type: multipart/digest; boundary=G\r\nX-Kestle-Id: 1\r\n"
    "X-Action-Component-Type: Group Header\r\n\r\n"
    "--G\r\n" + Action(2) + "--G\r\n" + Action(4) + "--G--\r\n"
    "--TOP\r\n" + Action(5) +
    "--TOP\r\nContent-Type: text/plain\r\nX-Kestle-Id: " + std::to_string(cResultOf5) + "\r\n\r\nresults\r\n"
    "--TOP\r\n" + Action(6) + "--TOP\r\n" + Action(7) + "--TOP\r\n" + Action(8) +
    "--TOP--\r\n";
inline const std::string cOtherContent =
    "Content-Type: multipart/digest; boundary=TOP\r\n\r\n--TOP\r\n" + Action(9) + "--TOP--\r\n";

class ActionScanFixture : public ::testing::Test {
protected:
    ClockOverride m_clock{gClock};
    void SetUp() override {
        gRecorder = Recorder();
        gClock.SetNow(Instant(1700000000 * cSecond));
        gClock.SetElapsed(TimeMark(0));
        gClock.SetElapsedStep(TimeInterval());
        ActionUIHooks& ui = m_ui.Hooks();
        ui.PostRemoval = &Removal;
        ui.PostMessage = &Message;
        ui.TakeReplies = &Replies;
        m_reports.Hooks().SetReportPending = &ReportPending;
        m_reports.Hooks().ForceReport = &ForcedReport;
        Merge(m_contentSite, "content", cOtherContent);
        Merge(m_actionSite, "actions", cActionContent);
        for (uint32_t i = 0; i < Index().GetLength(); ++i)
            if (Index()[i].Id() != 0) m_at[Index()[i].Id()] = i;
        ASSERT_EQ(m_at.size(), 9u);
        ASSERT_TRUE(Index().IsMultiActionGroupLeader(At(1)));
        // Every action received and relevant, as the evaluation leaves them.
        for (uint64_t id : {1, 2, 4, 5, 6, 7, 8, 9}) Patch(id, Notation::cBeenReceived | Notation::cRelevant, 0);
    }
    void TearDown() override {
        AdviceList::ReleaseAll();
        NotationCache::TheNotationCache().ReleaseAll();
        m_files.clear();
    }

    void Merge(Site& site, const std::string& name, const std::string& content) {
        std::filesystem::create_directories(
            StoragePath::SiteNotationLocation(
                StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(name.c_str())))
                .FullPathName());
        const std::string path = m_dir / (name + ".zkm");
        testsupport::WriteWholeFile(path, content);
        m_files.push_back(std::make_unique<MessageFile>(&site, FileLocation(path.c_str())));
        m_files.back()->SetFileMissing(false);
        ASSERT_TRUE(testsupport::MergeIntoContentIndex(*m_files.back(), m_dir / (name + "-removed")));
    }

    static ActionManager& Manager() { return ActionManager::The(); }
    static AdviceList& Index() { return AdviceList::TheAdviceList(); }
    static RelevantActionList& List() { return Manager().GetRelevantActionList(); }
    uint32_t At(uint64_t id) const { return m_at.at(id); }
    MessageLocation& Item(uint64_t id) { return Index().Record(At(id)); }
    void Patch(uint64_t id, MessageFlags add, MessageFlags remove) {
        MessageLocation& item = Item(id);
        item.PatchFlags((item.Flags() | add) & ~remove);
    }
    NotationActionState Block(uint64_t id) {
        NotationReference notation(Item(id));
        return notation->ActionState();
    }
    void SetBlock(uint64_t id, const NotationActionState& block) {
        NotationReference notation(Item(id));
        notation.SetMutable()->ActionState() = block;
    }
    void SetFlagWord(uint64_t id, uint16_t flags, uint8_t code = 0) {
        NotationActionState block = Block(id);
        block.flagWord = flags;
        block.stateCode = code;
        SetBlock(id, block);
    }
    // A new list's cursors are at its end: the first pass begins at the
    // next step. The tests begin it at once.
    void FromTheStart() { List().ScanCursor() = List().begin(); }
    void Announce(uint64_t id) { Manager().AddRelevantAction(Item(id), At(id), false); }
    bool Listed(uint64_t id) { return List().Find(At(id), id) != List().end(); }
    RelevantActionItem& Entry(uint64_t id) { return *List().Find(At(id), id); }
    bool Marked(uint64_t id) { return (Item(id).TransientFlags() & MessageLocation::cInRelevantActionList) != 0; }
    // The id under a cursor; 0 at the end.
    uint64_t Under(RelevantActionList::iterator cursor) { return cursor == List().end() ? 0 : cursor->ActionId(); }
    void DoWork(uint64_t actionId = 0, TimeInterval budget = TimeInterval::Seconds(1)) {
        Manager().DoWork(actionId, budget);
    }
    std::vector<uint64_t> TakenIds() const {
        std::vector<uint64_t> ids;
        for (const auto& request : gRecorder.takes) ids.push_back(request.actionId);
        return ids;
    }
    std::string Events() const { return testsupport::ReadWholeFile(m_events); }

    testsupport::TempDir m_dir;
    testsupport::StoragePathOverride m_storage{m_dir.Path()};
    testsupport::LogOverride m_log;
    std::string m_events = m_dir / "events.txt";
    testsupport::EMsgOverride m_emsg{100, m_events};
    testconfig::TestConfigFile m_config;
    ActionManagerOverride m_manager;
    HookOverride<ActionUIHooks> m_ui;
    HookOverride<ActionReportHooks> m_reports;
    ScannerSeams m_seams;
    Site m_actionSite{"actions", "http://relay.example/actions", true};
    Site m_contentSite{"content", "http://relay.example/content"};
    std::vector<std::unique_ptr<MessageFile>> m_files;
    std::map<uint64_t, uint32_t> m_at;
};

}  // namespace actionscan
