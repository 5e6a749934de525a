// The UI link as the action manager meets it, with the agent's wiring
// installed: the test plays the I/O manager's side of the two real queues,
// reading what the action manager posts from the main-to-I/O-manager queue
// and queueing answers and session events on the I/O-manager-to-main queue
// for the manager's step to take.
#include "agent/hooks/ActionUIHooks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "actions/lifecycle/ActionManager.h"
#include "actions/lifecycle/ActionUIHooks.h"
#include "runtime/TestConfigFile.h"
#include "support/AgentStateOverrides.h"
#include "support/ClientLogEntries.h"
#include "support/RuntimeStateOverrides.h"
#include "support/SimulatedClock.h"
#include "support/TestSupport.h"
#include "uilink/IOChannelStatus.h"
#include "uilink/IOMan.h"
#include "uilink/UIActionData.h"
#include "uilink/UIActionProgressData.h"
#include "uilink/UIActionStartActionProgressData.h"
#include "uilink/UIConnect.h"
#include "uilink/UIErrorMessageData.h"
#include "uilink/UILoadRequestData.h"
#include "uilink/UIMessageData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIRemindIntervalData.h"
#include "uilink/UIRemindTimeData.h"
#include "uilink/UIRemoveActionData.h"
#include "uilink/UIRemoveAllData.h"
#include "uilink/UIRemoveMessageData.h"
#include "uilink/UIRemoveOfferData.h"
#include "uilink/UISessionErrorData.h"
#include "uilink/UISetRunAtTimeData.h"
#include "uilink/UIUserLoginData.h"
#include "uilink/UIUserLogoutData.h"
#include "uilink/pages/PreprocessRelevance.h"

namespace {

using testsupport::ReadWholeFile;
using testsupport::TempDir;

// 2026-12-27 12:00:00 UTC.
constexpr Instant cNow(1798372800LL * 1000000);

// Every field, for comparing whole values.
auto Fields(const ActionOfferContent& o) {
    return std::tie(o.id, o.title, o.category, o.description, o.groupList, o.includeRemoteUsers);
}
auto Fields(const ActionRequestContent& r) {
    return std::tie(r.forceRun, r.cancellable, r.hasPreview, r.requestSave, r.includeRemoteUsers, r.needsUser,
                    r.enforceDeadline, r.waitForUI, r.deadlineBehaviour, r.deadlineDelay, r.deadline, r.id, r.title,
                    r.shortDescription, r.preActionMessage, r.previewText, r.groupList, r.commandType,
                    r.laterCommandType);
}
auto Fields(const ActionMessageContent& m) {
    return std::tie(m.id, m.title, m.text, m.groupList, m.timeout, m.isCompletionMessage, m.includeRemoteUsers);
}
auto Fields(const ActionProgressContent& p) {
    return std::tie(p.id, p.tryCount, p.stateText, p.bytesDownloaded, p.bytesToDownload, p.isOffer);
}
auto StartFields(const ActionStartProgressContent& p) {
    return std::tuple_cat(Fields(p), std::tie(p.issuer, p.issued, p.lastChange, p.name, p.isTrivial, p.noUI));
}

// The next record the action manager posted, as the class its type names.
template <typename Record>
std::unique_ptr<Record> TakePosted(uint32_t type) {
    std::unique_ptr<UIData> record;
    if (!MainToIOManagerQueue().ReadMessage(record)) {
        ADD_FAILURE() << "nothing posted";
        return nullptr;
    }
    EXPECT_EQ(record->Type(), type);
    Record* typed = dynamic_cast<Record*>(record.get());
    if (!typed) {
        ADD_FAILURE() << "type " << record->Type() << " is not the expected class";
        return nullptr;
    }
    record.release();
    return std::unique_ptr<Record>(typed);
}

void Reply(std::unique_ptr<UIData> record) { IOManagerToMainQueue().WriteMessage(std::move(record)); }

// A record whose class does not fit its type number.
class Mislabelled : public UIData {
public:
    explicit Mislabelled(uint32_t type) : UIData(type) {}
};

// The page requests the manager's step answered.
struct PageRequest {
    std::string link;
    std::string pageName;
    uint32_t channel;
    bool operator==(const PageRequest&) const = default;
};
std::vector<PageRequest> gPagesAsked;
void RecordPageRequest(const std::string& link, const std::string& pageName, uint32_t channel) {
    gPagesAsked.push_back({link, pageName, channel});
}

// The character-type locale as it was, and an I/O manager of the test's
// own (it holds the UI's use-locale flag) in place of the process-wide one.
class LocaleOverride {
public:
    LocaleOverride()
        : m_locale(std::setlocale(LC_CTYPE, nullptr)),
          m_saved(IOMan::Install(std::make_unique<IOMan>(m_toMain))) {}
    ~LocaleOverride() {
        std::setlocale(LC_CTYPE, m_locale.c_str());
        IOMan::Install(std::move(m_saved));
    }
    LocaleOverride(const LocaleOverride&) = delete;
    LocaleOverride& operator=(const LocaleOverride&) = delete;

private:
    std::string m_locale;
    UIDataQueue m_toMain;
    std::unique_ptr<IOMan> m_saved;
};

// A fresh action manager on the test's clock, the agent's UI wiring, empty
// queues, a client log and the event-message file at full detail in a
// scratch directory, and a client file of the test's own.
class ActionUILink : public testing::Test {
protected:
    ActionUILink() {
        InstallActionUIHooks();
        gPagesAsked.clear();
    }

    // The manager's step, as the service loop calls it.
    static void Step() {
        TimeInterval budget = TimeInterval::Milliseconds(10);
        ActionManager::The().DoWork(0, budget);
    }
    static void TakeReplies() { ActionUIHooks::The().TakeReplies(); }
    static std::optional<std::string> LastLogEntry() {
        const std::vector<std::string> entries = testsupport::ClientLogEntries();
        if (entries.empty()) return std::nullopt;
        return entries.back();
    }
    std::string Events() {
        try {
            return ReadWholeFile(dir / "events.txt");
        } catch (...) {
            return "";
        }
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
        return count;
    }

    SimulatedClockOverride clock{cNow};
    TempDir dir;
    testconfig::TestConfigFile config;
    testsupport::StoragePathOverride storage{dir.Path()};
    testsupport::LogOverride clientLog;
    testsupport::EMsgOverride eventMessages{100, dir / "events.txt"};
    testsupport::UIQueuesOverride queues;
    ActionManagerOverride actions;
    HookOverride<ActionUIHooks> hooks;
    LocaleOverride locale;
};

// ---- posting ---------------------------------------------------------------------

TEST_F(ActionUILink, EveryPostingHookQueuesItsRecordWithTheValuesForTheIOManager) {
    const ActionUIHooks& post = ActionUIHooks::The();

    ActionOfferContent offer;
    offer.id = 0x1122334455667788ull;
    offer.title = "Update the viewer";
    offer.category = "Security";
    offer.description = "<html>accept?</html>";
    offer.groupList = "staff";
    offer.includeRemoteUsers = true;
    post.PostOffer(offer);

    ActionRequestContent request;
    request.forceRun = true;
    request.cancellable = true;
    request.hasPreview = true;
    request.requestSave = true;
    request.includeRemoteUsers = true;
    request.needsUser = true;
    request.enforceDeadline = true;
    request.waitForUI = true;
    request.deadlineBehaviour = 300;
    request.deadlineDelay = 3600;
    request.deadline = TimeObject(cNow + TimeInterval::Seconds(7200), TimeZone(3600));
    request.id = 77;
    request.title = "Restart needed";
    request.shortDescription = "short";
    request.preActionMessage = "Save your work.";
    request.previewText = "preview";
    request.groupList = "admins";
    request.commandType = 31;
    request.laterCommandType = 32;
    post.PostActionRequest(request);

    ActionMessageContent message;
    message.id = 78;
    message.title = "Done";
    message.text = "The update is installed.";
    message.groupList = "g";
    message.timeout = 15;
    message.isCompletionMessage = true;
    message.includeRemoteUsers = true;
    post.PostMessage(message);

    ActionProgressContent progress;
    progress.id = 79;
    progress.tryCount = 3;
    progress.stateText = "Downloading: file 2 of 5";
    progress.bytesDownloaded = 1000;
    progress.bytesToDownload = 5000;
    progress.isOffer = true;
    post.PostActionProgress(progress);

    ActionStartProgressContent start;
    start.id = 80;
    start.tryCount = 1;
    start.stateText = "Running";
    start.bytesDownloaded = 7;
    start.bytesToDownload = 9;
    start.isOffer = true;
    start.issuer = "operator";
    start.issued = cNow - TimeInterval::Seconds(86400);
    start.lastChange = cNow - TimeInterval::Seconds(60);
    start.name = "Patch 12";
    start.isTrivial = true;
    start.noUI = true;
    post.PostStartActionProgress(start);

    // The I/O manager takes them in the order posted, each the class of its
    // type with the manager's values and nothing answered yet.
    std::unique_ptr<UIOfferData> postedOffer = TakePosted<UIOfferData>(UIDataType::Offer);
    ASSERT_TRUE(postedOffer);
    EXPECT_EQ(Fields(postedOffer->offer), Fields(offer));
    EXPECT_EQ(std::tie(postedOffer->userName, postedOffer->cancelled, postedOffer->accepted, postedOffer->error),
              std::make_tuple(std::string(), false, false, 0u));

    std::unique_ptr<UIActionData> postedRequest = TakePosted<UIActionData>(UIDataType::Action);
    ASSERT_TRUE(postedRequest);
    EXPECT_TRUE(Fields(postedRequest->request) == Fields(request));
    EXPECT_EQ(std::tie(postedRequest->cancelled, postedRequest->taken, postedRequest->unattended, postedRequest->error,
                       postedRequest->userName),
              std::make_tuple(false, false, false, 0u, std::string()));

    std::unique_ptr<UIMessageData> postedMessage = TakePosted<UIMessageData>(UIDataType::Message);
    ASSERT_TRUE(postedMessage);
    EXPECT_EQ(Fields(postedMessage->message), Fields(message));

    std::unique_ptr<UIActionProgressData> postedProgress =
        TakePosted<UIActionProgressData>(UIDataType::ActionProgress);
    ASSERT_TRUE(postedProgress);
    EXPECT_EQ(Fields(postedProgress->Progress()), Fields(progress));
    EXPECT_FALSE(dynamic_cast<UIActionStartActionProgressData*>(postedProgress.get()));

    std::unique_ptr<UIActionStartActionProgressData> postedStart =
        TakePosted<UIActionStartActionProgressData>(UIDataType::ActionStartActionProgress);
    ASSERT_TRUE(postedStart);
    EXPECT_TRUE(StartFields(postedStart->StartProgress()) == StartFields(start));
    // Read as a progress record, it is the start's progress part.
    const UIActionProgressData& asProgress = *postedStart;
    EXPECT_EQ(Fields(asProgress.Progress()), Fields(static_cast<const ActionProgressContent&>(start)));

    EXPECT_FALSE(MainToIOManagerQueue().IsPendingMessage());
}

TEST_F(ActionUILink, EachRemovalQueuesItsOwnRecordForTheActionId) {
    for (ActionUIRemoval removal :
         {ActionUIRemoval::All, ActionUIRemoval::Message, ActionUIRemoval::Offer, ActionUIRemoval::Action}) {
        SCOPED_TRACE(static_cast<uint32_t>(removal));
        const uint64_t id = 0xF00000000ull + static_cast<uint32_t>(removal);
        ActionUIHooks::The().PostRemoval(removal, id);
        switch (removal) {
        case ActionUIRemoval::All: {
            auto record = TakePosted<UIRemoveAllData>(UIDataType::RemoveAll);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->id, id);
            break;
        }
        case ActionUIRemoval::Message: {
            auto record = TakePosted<UIRemoveMessageData>(UIDataType::RemoveMessage);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->id, id);
            break;
        }
        case ActionUIRemoval::Offer: {
            auto record = TakePosted<UIRemoveOfferData>(UIDataType::RemoveOffer);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->id, id);
            break;
        }
        case ActionUIRemoval::Action: {
            auto record = TakePosted<UIRemoveActionData>(UIDataType::RemoveAction);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->id, id);
            break;
        }
        }
        EXPECT_FALSE(MainToIOManagerQueue().IsPendingMessage());
    }
}

TEST_F(ActionUILink, ThePageHookServesLinksAndThePostedMessageOfAnActionReachesTheQueue) {
    EXPECT_EQ(ActionUIHooks::The().MakePageAvailable, &MakePageAvailable);
    // The manager's own end-of-action record, with no message stored: the
    // removal of the action's message.
    ActionManager::The().PostPostActionMessage(4711);
    auto record = TakePosted<UIRemoveMessageData>(UIDataType::RemoveMessage);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, 4711u);
}

// ---- taking the replies ------------------------------------------------------------

TEST_F(ActionUILink, ReadFromIOManMovesEveryQueuedRecordBehindWhatTheCallerHolds) {
    std::deque<std::unique_ptr<UIData>> records;
    records.push_back(std::make_unique<UIUserLogoutData>());
    Reply(std::make_unique<UIRemindIntervalData>(TimeInterval::Seconds(900)));
    Reply(std::make_unique<UILoadRequestData>("cid:load?page=a", "a", 2));
    ReadFromIOMan(records);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->Type(), UIDataType::UserLogout);
    EXPECT_EQ(records[1]->Type(), UIDataType::RemindInterval);
    EXPECT_EQ(records[2]->Type(), UIDataType::LoadRequest);
    EXPECT_FALSE(IOManagerToMainQueue().IsPendingMessage());
    ReadFromIOMan(records);
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(ActionUILink, TheStepHandsEveryReplyToTheManagerInQueueOrder) {
    ActionUIHooks::The().MakePageAvailable = &RecordPageRequest;
    IOChannelStatus started;
    Reply(std::make_unique<UIUserLoginData>(started, "first"));
    Reply(std::make_unique<UILoadRequestData>("cid:load?page=one", "one", 1));
    Reply(std::make_unique<UIRemindTimeData>(TimeObject(cNow + TimeInterval::Seconds(3600), TimeZone())));
    Reply(std::make_unique<UIUserLogoutData>());
    Reply(std::make_unique<UIRemindIntervalData>(TimeInterval::Seconds(1800)));
    Reply(std::make_unique<UISessionErrorData>(started, "second"));
    Reply(std::make_unique<UILoadRequestData>("cid:load?page=two", "two", 2));
    Reply(std::make_unique<UIUserLoginData>(started, "third"));
    ASSERT_FALSE(ActionManager::The().BlockActionTimerActive());

    Step();

    EXPECT_FALSE(IOManagerToMainQueue().IsPendingMessage());
    // The lines in queue order.
    const std::vector<std::string> entries = testsupport::ClientLogEntries();
    const std::vector<std::string> expected = {
        "User interface process started for user 'first'",
        "User interface session ended for user 'second'",
        "User interface process started for user 'third'",
    };
    ASSERT_GE(entries.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(entries.end() - 3, entries.end()), expected);
    // The logout blocks offers for a minute from the manager's clock.
    EXPECT_TRUE(ActionManager::The().BlockActionTimerActive());
    EXPECT_EQ(ActionManager::The().BlockedUntil(), cNow + TimeInterval::Seconds(60));
    // Of the two page requests the later one is answered, once.
    EXPECT_EQ(gPagesAsked, (std::vector<PageRequest>{{"cid:load?page=two", "two", 2}}));
    // Every record was one the manager takes.
    EXPECT_EQ(Count(Events(), "Unexpected UI message"), 0u);
}

TEST_F(ActionUILink, ARecordThatCannotBeHandledIsDroppedAndTheNextOneIsHandled) {
    // Answers for actions the manager does not hold, and records whose class
    // does not fit their type number; each followed by a logout, which must
    // still block offers.
    struct Row {
        const char* what;
        std::unique_ptr<UIData> (*make)();
    };
    const Row rows[] = {
        {"offer of an unknown action",
         []() -> std::unique_ptr<UIData> {
             ActionOfferContent offer;
             offer.id = 999;
             auto record = std::make_unique<UIOfferData>(offer);
             record->accepted = true;
             return record;
         }},
        {"request of an unknown action",
         []() -> std::unique_ptr<UIData> {
             ActionRequestContent request;
             request.id = 999;
             request.commandType = 31;
             auto record = std::make_unique<UIActionData>(request);
             record->taken = true;
             return record;
         }},
        {"run-at time of an unknown action",
         []() -> std::unique_ptr<UIData> {
             return std::make_unique<UISetRunAtTimeData>(TimeObject(cNow, TimeZone()), 999);
         }},
        {"mislabelled offer", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(0); }},
        {"mislabelled request", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(1); }},
        {"mislabelled remind time", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(8); }},
        {"mislabelled remind interval", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(9); }},
        {"mislabelled run-at time", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(10); }},
        {"mislabelled load request", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(13); }},
        {"mislabelled login", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(16); }},
        {"mislabelled UI error", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(19); }},
        {"mislabelled session error", []() -> std::unique_ptr<UIData> { return std::make_unique<Mislabelled>(23); }},
    };
    ActionUIHooks::The().MakePageAvailable = &RecordPageRequest;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ActionManagerOverride fresh;
        const size_t loggedBefore = testsupport::ClientLogEntries().size();
        Reply(row.make());
        Reply(std::make_unique<UIUserLogoutData>());
        Reply(std::make_unique<UILoadRequestData>("cid:load?page=p", "p", 5));

        Step();

        EXPECT_FALSE(IOManagerToMainQueue().IsPendingMessage());
        EXPECT_TRUE(ActionManager::The().BlockActionTimerActive());
        EXPECT_EQ(testsupport::ClientLogEntries().size(), loggedBefore) << "a dropped record logs nothing";
        ASSERT_FALSE(gPagesAsked.empty());
        EXPECT_EQ(gPagesAsked.back(), (PageRequest{"cid:load?page=p", "p", 5}));
        gPagesAsked.clear();
    }
    EXPECT_EQ(Count(Events(), "Unexpected UI message"), 0u);
}

TEST_F(ActionUILink, TheUIProcessLineSaysHowTheProgramStartedOrEndedAndWhenItIsTriedAgain) {
    struct Row {
        bool sessionEnded;
        uint32_t code;
        uint32_t detail;
        uint32_t tryCount;
        bool failedBeforeLaunch;
        const char* expected;
    };
    const Row rows[] = {
        {false, 0, 0, 0, false, "User interface process started for user 'alice'"},
        {true, 0, 0, 0, false, "User interface session ended for user 'alice'"},
        // The flags do not matter to a start or a disabled UI.
        {false, 0, 0, 5, true, "User interface process started for user 'alice'"},
        {false, 21, 0, 0, true, "User interface process disabled for user 'alice'"},
        {true, 21, 0, 2, false, "User interface process disabled for user 'alice'"},
        {false, 17, 0, 0, true,
         "User interface process unable to launch (17.0) for user 'alice'.  Retrying every 30 seconds."},
        {false, 3, 0, 1, true,
         "User interface process unable to launch (3.0) for user 'alice'.  Retrying every 30 seconds."},
        {false, 3, 0, 2, true,
         "User interface process unable to launch (3.0) for user 'alice'.  Final attempt failed.  Retry in 24 hours."},
        {false, 30, 104, 0, false,
         "User interface process failed after launch (30.104) for user 'alice'.  Retry in 5 minutes."},
        {false, 30, 104, 1, false,
         "User interface process failed after launch (30.104) for user 'alice'.  Retry in 5 minutes."},
        {false, 35, 32, 2, false,
         "User interface process failed after launch (35.32) for user 'alice'."
         "  Final attempt failed.  Retry in 24 hours."},
        {false, 31, 0, 7, false,
         "User interface process failed after launch (31.0) for user 'alice'."
         "  Final attempt failed.  Retry in 24 hours."},
        {true, 32, 5, 0, false, "User interface process ended (32.5) for user 'alice'.  Retry in 5 minutes."},
        {true, 1, 0, 1, true, "User interface process ended (1.0) for user 'alice'.  Retrying every 30 seconds."},
        {true, 27, 0, 2, true,
         "User interface process ended (27.0) for user 'alice'.  Final attempt failed.  Retry in 24 hours."},
        {true, 4294967295u, 4294967295u, 0, false,
         "User interface process ended (4294967295.4294967295) for user 'alice'.  Retry in 5 minutes."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        IOChannelStatus status;
        status.code = row.code;
        status.detail = row.detail;
        status.tryCount = row.tryCount;
        status.failedBeforeLaunch = row.failedBeforeLaunch;
        if (row.sessionEnded) {
            Reply(std::make_unique<UISessionErrorData>(status, "alice"));
        } else {
            Reply(std::make_unique<UIUserLoginData>(status, "alice"));
        }
        TakeReplies();
        EXPECT_EQ(LastLogEntry(), std::optional<std::string>(row.expected));
    }
}

TEST_F(ActionUILink, AFontOrTranscodingFailureIsLoggedAndEndsTheUseOfTheLocale) {
    const char* utf8 = std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!utf8) utf8 = std::setlocale(LC_CTYPE, "C.utf8");
    ASSERT_NE(utf8, nullptr) << "a UTF-8 character locale is needed to see the switch";
    const std::string utf8Name = utf8;
    struct Row {
        uint32_t code;
        const char* text;
        bool useLocale;
        // The LocaleEnable setting; null leaves it unset (on).
        const char* localeEnable;
        // The log line; null for none.
        const char* line;
        bool switchesToC;
        bool useLocaleAfter;
    };
    const Row rows[] = {
        {1, "-misc-fixed-*", true, nullptr, "UI FontError -- -misc-fixed-*", true, false},
        {2, "bad bytes", true, "1", "TranscodeError -- bad bytes", true, false},
        {1, "no font", true, "0", "UI FontError -- no font", false, false},
        {2, "again", false, nullptr, "TranscodeError -- again", false, false},
        {1, "", false, "1", "UI FontError -- ", false, false},
        {3, "other", true, nullptr, nullptr, false, true},
        {0, "none", true, nullptr, nullptr, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " " + row.text);
        config.Clear();
        if (row.localeEnable) config.SetSetting("_ZIVClient_ActionManager_LocaleEnable", row.localeEnable);
        config.Write();
        ASSERT_NE(std::setlocale(LC_CTYPE, utf8Name.c_str()), nullptr);
        SetUIUseLocale(row.useLocale);
        const size_t loggedBefore = testsupport::ClientLogEntries().size();

        Reply(std::make_unique<UIErrorMessageData>(row.code, row.text));
        TakeReplies();

        const std::vector<std::string> entries = testsupport::ClientLogEntries();
        if (row.line) {
            ASSERT_EQ(entries.size(), loggedBefore + 1);
            EXPECT_EQ(entries.back(), row.line);
        } else {
            EXPECT_EQ(entries.size(), loggedBefore);
        }
        EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), row.switchesToC ? "C" : utf8Name);
        EXPECT_EQ(GetUIUseLocale(), row.useLocaleAfter);
    }
}

TEST_F(ActionUILink, ARecordOfATypeTheManagerDoesNotTakeIsAnUnexpectedUIMessage) {
    // Type 2 is no record's; 14 and 20 are records for the I/O manager.
    for (uint32_t type : {2u, 14u, 20u, 24u, 0xFFFFFFFFu}) Reply(std::make_unique<UIData>(type));
    Reply(std::make_unique<UIUserLogoutData>());
    TakeReplies();
    EXPECT_EQ(Count(Events(), "Unexpected UI message"), 5u);
    EXPECT_TRUE(ActionManager::The().BlockActionTimerActive());
    EXPECT_FALSE(IOManagerToMainQueue().IsPendingMessage());
}

}  // namespace
