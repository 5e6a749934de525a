// The I/O manager against the scripted fake UI over real pipes: what a new
// program receives (the initialisation and the replay), the requests'
// deadlines and returns, progress and pages, and the program's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/xml/XMLTimeTexts.h"
#include "foundation/text/AutoUString.h"
#include "runtime/TestConfigFile.h"
#include "support/ClientLogEntries.h"
#include "support/RuntimeStateOverrides.h"
#include "support/TestSupport.h"
#include "tests/uilink/IOManFixture.h"
#include "uilink/IOChannel.h"
#include "uilink/UIActionData.h"
#include "uilink/UIActionProgressData.h"
#include "uilink/UIErrorMessageData.h"
#include "uilink/UIMessageData.h"
#include "uilink/UIOfferData.h"
#include "uilink/UIPageAvailableData.h"
#include "uilink/UIRemindIntervalData.h"
#include "uilink/UISetRunAtTimeData.h"
#include "uilink/UIStartQuietModeData.h"

namespace {

using uilinktest::IOManScene;
using uilinktest::SeenMessage;

std::string Text(const AutoUString<UTF8>& text) {
    return std::string(reinterpret_cast<const char*>(text.Begin()), text.Length());
}

std::string LocalTimeText(Instant moment) { return TimeToText(moment, TimeZone::Local(moment)).CString(); }

ActionRequestContent Request(uint64_t id) {
    ActionRequestContent request;
    request.id = id;
    request.title = "Patch " + std::to_string(id);
    request.shortDescription = "Installs it";
    request.cancellable = true;
    return request;
}

ActionOfferContent Offer(uint64_t id) {
    ActionOfferContent offer;
    offer.id = id;
    offer.title = "Offer " + std::to_string(id);
    offer.category = "Tools";
    offer.description = "<html>offer page</html>";
    return offer;
}

const SeenMessage* FindSeen(const std::vector<SeenMessage>& seen, int instance, const std::string& name) {
    for (const SeenMessage& message : seen) {
        if (message.instance == instance && message.name == name) return &message;
    }
    return nullptr;
}

// A record the manager cannot handle is dropped, and the event messages name
// the cause: here a record whose type promises a class it is not of.
TEST(IOManRecords, ADroppedRecordLeavesItsCauseInTheEventMessages) {
    testsupport::TempDir dir;
    const std::string events = dir / "events.txt";
    testsupport::EMsgOverride eventMessages{100, events};
    IOManScene scene("nobody");
    scene.Post(std::make_unique<UIData>(UIDataType::ActionStartActionProgress));
    scene.Cycle();
    const std::string text = testsupport::PathExists(events) ? testsupport::ReadWholeFile(events) : std::string();
    EXPECT_NE(text.find("IOMan dropped a record from the main thread (std::bad_cast)"), std::string::npos) << text;
}

TEST(IOManInitialization, NewProgramGetsInitializationThenTheReplayInOrder) {
    IOManSettings settings;
    settings.userHistoryMode = "nontrivial";
    settings.techHistoryMode = "whatever";
    settings.userHistoryDays = 2;
    // So many days overflow the microseconds of an age: clamped.
    settings.techHistoryDays = 4294967295u;
    IOManScene scene("nobody", settings);
    // Support files: every regular file except other "_....html" pages; a
    // folder is none.
    for (const char* name : {"b.xlat", "_brand.xlat", "_clientui.ico", "_other.html", "A.xlat", "_x.ht"}) {
        testsupport::WriteWholeFile(scene.Cache() + "/" + name, name);
    }
    ::mkdir((scene.Cache() + "/folder").c_str(), 0755);

    // Everything is posted before any program runs.
    scene.Post(std::make_unique<UIOfferData>(Offer(77)));
    ActionRequestContent request = Request(5);
    request.deadlineDelay = 600;
    scene.Post(std::make_unique<UIActionData>(request));
    ActionProgressContent progress;
    progress.id = 5;
    progress.tryCount = 1;
    progress.stateText = "Downloading: file 1";
    progress.bytesDownloaded = 10;
    progress.bytesToDownload = 100;
    scene.Post(std::make_unique<UIActionProgressData>(progress));
    const Instant quietStart = scene.Now() + TimeInterval::Seconds(60);
    scene.Post(std::make_unique<UIStartQuietModeData>(quietStart, quietStart + TimeInterval::Seconds(3600)));
    const Instant handled = scene.Now();

    ASSERT_TRUE(scene.UIReady(1));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.SeenNames(1).size() >= 5; }));
    EXPECT_EQ(scene.SeenNames(1), (std::vector<std::string>{"InitializationInfo", "OfferAvailable", "ActionRequest",
                                                            "ProgressNotification", "QuietModeStart"}));
    const std::vector<SeenMessage> seen = scene.Seen();
    const SeenMessage& info = *FindSeen(seen, 1, "InitializationInfo");
    // The offer's page is a support file too: its name does not begin with '_'.
    EXPECT_EQ(info.Field("SupportFiles/FileName"),
              "77_offer.html,_brand.xlat,_clientui.ico,_currentDashboard.html,_currentTechnician.html,"
              "_noselection.html,_x.ht,A.xlat,b.xlat");
    EXPECT_EQ(info.Field("BaseDirectory"), scene.Sessions() + "/0");
    EXPECT_EQ(info.Field("HistoryMode"), "2");
    EXPECT_EQ(info.Field("TechHistoryMode"), "1");
    EXPECT_EQ(info.Field("MaxHistoryAge"), Text(TimeIntervalToXMLDuration(TimeInterval::Seconds(2 * 86400))));
    EXPECT_EQ(info.Field("MaxTechHistoryAge"),
              Text(TimeIntervalToXMLDuration(IOMan::HistoryAge(4294967295u))));
    EXPECT_GT(IOMan::HistoryAge(4294967295u), TimeInterval::Seconds(86400LL * 100000000));
    EXPECT_EQ(info.Field("HasMainDialog"), "false");

    EXPECT_EQ(FindSeen(seen, 1, "OfferAvailable")->Field("ID"), "77");
    const SeenMessage& shown = *FindSeen(seen, 1, "ActionRequest");
    EXPECT_EQ(shown.Field("ID"), "5");
    EXPECT_EQ(shown.Field("Title"), "Patch 5");
    const std::string deadline = LocalTimeText(handled + TimeInterval::Seconds(600));
    EXPECT_EQ(shown.Field("Deadline"), deadline);
    const SeenMessage& status = *FindSeen(seen, 1, "ProgressNotification");
    EXPECT_EQ(status.Field("Status/ActionStateString"), "file 1");
    EXPECT_EQ(status.Field("Status/BytesToDownload"), "100");
    EXPECT_EQ(status.Field("ID/TryCount"), "1");
    EXPECT_EQ(status.Field("Status/MaxRetryCount"), "<absent>");
    const SeenMessage& quiet = *FindSeen(seen, 1, "QuietModeStart");
    EXPECT_EQ(quiet.Field("StartTime"), std::string(TimeToText(quietStart, TimeZone()).CString()));

    // The replay fixed the request's deadline and told the main thread.
    const auto runAt = scene.Posted<UISetRunAtTimeData>(UIDataType::SetRunAtTime);
    ASSERT_EQ(runAt.size(), 1u);
    EXPECT_EQ(runAt[0]->id, 5u);
    EXPECT_EQ(std::string(TimeToText(runAt[0]->runAt).CString()), deadline);
    EXPECT_EQ(scene.Manager().FindAction(5)->request.deadline, runAt[0]->runAt);
}

TEST(IOManInitialization, OversizedSupportFilesAreLeftOutLargestFirst) {
    testsupport::TempDir storage;
    testconfig::TestConfigFile config;
    testsupport::StoragePathOverride storagePath{storage.Path()};
    testsupport::LogOverride clientLog;
    IOManScene scene;
    // Base64 makes these 1.6 MB and 0.9 MB: together past the frame limit.
    testsupport::WriteWholeFile(scene.Cache() + "/big.xlat", std::string(1200000, 'b'));
    testsupport::WriteWholeFile(scene.Cache() + "/mid.xlat", std::string(700000, 'm'));
    testsupport::WriteWholeFile(scene.Cache() + "/_currentDashboard.html", std::string(100000, 'd'));
    ASSERT_TRUE(scene.UIReady(1));
    const SeenMessage info = *FindSeen(scene.Seen(), 1, "InitializationInfo");
    EXPECT_EQ(info.Field("SupportFiles/FileName"),
              "_currentDashboard.html,_currentTechnician.html,_noselection.html,mid.xlat");
    EXPECT_FALSE(scene.Manager().Channels().front()->Killed());
    const std::vector<std::string> logged = testsupport::ClientLogEntries();
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "User interface support file left out (too large): big.xlat"),
              1);
    EXPECT_EQ(logged.size(), 1u);
}

TEST(IOManRequests, DelayedDeadlineIsFixedOnceAndALaterProgramGetsTheSame) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    ActionRequestContent request = Request(9);
    request.deadlineDelay = 600;
    request.commandType = 31;
    request.forceRun = true;
    request.laterCommandType = 32;
    const Instant handled = scene.Now();
    scene.Post(std::make_unique<UIActionData>(request));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "ActionRequest") == 1; }));
    const std::string deadline = LocalTimeText(handled + TimeInterval::Seconds(600));
    const SeenMessage first = *FindSeen(scene.Seen(), 1, "ActionRequest");
    EXPECT_EQ(first.Field("Deadline"), deadline);
    EXPECT_EQ(first.Field("Restart"), "true");
    EXPECT_EQ(first.Field("Shutdown"), "false");
    EXPECT_EQ(first.Field("ForceRun"), "true");
    auto runAt = scene.Posted<UISetRunAtTimeData>(UIDataType::SetRunAtTime);
    ASSERT_EQ(runAt.size(), 1u);
    EXPECT_EQ(std::string(TimeToText(runAt[0]->runAt).CString()), deadline);

    // The program ends; its successor, started later, gets the same deadline
    // in the replay form (the later command type, no forced run).
    scene.Advance(100);
    scene.KillUI();
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Manager().Channels().front()->Killed(); }));
    scene.Advance(301);
    ASSERT_TRUE(scene.UIReady(2));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(2, "ActionRequest") == 1; }));
    const SeenMessage replay = *FindSeen(scene.Seen(), 2, "ActionRequest");
    EXPECT_EQ(replay.Field("Deadline"), deadline);
    EXPECT_EQ(replay.Field("Shutdown"), "true");
    EXPECT_EQ(replay.Field("Restart"), "false");
    EXPECT_EQ(replay.Field("ForceRun"), "false");
    EXPECT_EQ(scene.Posted<UISetRunAtTimeData>(UIDataType::SetRunAtTime).size(), 1u);
}

TEST(IOManRequests, NeedsUserWithNobodyLoggedInComesBackAtOnce) {
    const struct {
        uint32_t commandType;
        bool unattended;
        bool taken;
    } cases[] = {{0, true, false}, {31, false, true}, {32, false, true}};
    IOManScene scene("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandType);
        ActionRequestContent request = Request(100 + c.commandType);
        request.needsUser = true;
        request.commandType = c.commandType;
        scene.Post(std::make_unique<UIActionData>(request));
        scene.Cycle();
        auto back = scene.Posted<UIActionData>(UIDataType::Action);
        ASSERT_FALSE(back.empty());
        EXPECT_EQ(back.back()->request.id, request.id);
        EXPECT_EQ(back.back()->unattended, c.unattended);
        EXPECT_EQ(back.back()->taken, c.taken);
        EXPECT_EQ(scene.Manager().FindAction(request.id), nullptr);
    }
}

TEST(IOManRequests, DeadlineOfARequestWhoseProgramFailedIsEnforced) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    scene.KillUI();
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Manager().Channels().front()->Killed(); }));
    ActionRequestContent request = Request(12);
    request.needsUser = true;
    request.enforceDeadline = true;
    request.deadlineBehaviour = 1;
    request.deadline = TimeObject(scene.Now() + TimeInterval::Seconds(60), TimeZone::Local(scene.Now()));
    scene.Post(std::make_unique<UIActionData>(request));
    scene.Cycle();
    scene.Cycle();
    // Kept: the console user is there, only the program failed.
    ASSERT_NE(scene.Manager().FindAction(12), nullptr);
    EXPECT_EQ(scene.Manager().EarliestDeadline(), Instant(request.deadline));
    EXPECT_TRUE(scene.Posted<UIActionData>(UIDataType::Action).empty());
    scene.Advance(59);
    scene.Cycle();
    EXPECT_NE(scene.Manager().FindAction(12), nullptr);
    scene.Advance(1);
    scene.Cycle();
    EXPECT_EQ(scene.Manager().FindAction(12), nullptr);
    auto back = scene.Posted<UIActionData>(UIDataType::Action);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0]->unattended);
    EXPECT_EQ(scene.Manager().EarliestDeadline(), Instant::Latest());
}

TEST(IOManRequests, WaitForUIComesBackTakenWhenAnApplicableProgramIsReady) {
    IOManScene scene("nobody", {}, "hold-ready");
    ActionRequestContent request = Request(21);
    request.waitForUI = true;
    ActionRequestContent other = Request(22);
    other.waitForUI = true;
    other.groupList = "l:wheel";
    scene.Post(std::make_unique<UIActionData>(request));
    scene.Post(std::make_unique<UIActionData>(other));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Starts() == 1; }));
    scene.Cycle();
    EXPECT_NE(scene.Manager().FindAction(21), nullptr);
    scene.SendDocument("<ReadyForData></ReadyForData>");
    ASSERT_TRUE(scene.UIReady(1));
    auto back = scene.Posted<UIActionData>(UIDataType::Action);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->request.id, 21u);
    EXPECT_TRUE(back[0]->taken);
    // Nothing is shown for such a record; the other one's group does not match.
    EXPECT_EQ(scene.CountSeen(1, "ActionRequest"), 0u);
    EXPECT_NE(scene.Manager().FindAction(22), nullptr);
}

TEST(IOManRequests, ProgressOfOneIdIsSentPerRecordAndKeptOnce) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    ActionProgressContent progress;
    progress.id = 40;
    progress.stateText = "Running: step 1";
    scene.Post(std::make_unique<UIActionProgressData>(progress));
    progress.stateText = "Running: step 2";
    progress.bytesToDownload = 0;
    progress.isOffer = true;
    scene.Post(std::make_unique<UIActionProgressData>(progress));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "ProgressNotification") == 2; }));
    std::vector<std::string> states;
    for (const SeenMessage& message : scene.Seen()) {
        if (message.name == "ProgressNotification") states.push_back(message.Field("Status/ActionStateString"));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"step 1", "step 2"}));
    const UIActionProgressData* kept = scene.Manager().FindProgress(40);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Progress().stateText, "Running: step 2");
    EXPECT_TRUE(kept->Progress().isOffer);
}

TEST(IOManRequests, PageGoesOnlyToTheChannelWithTheRecordsKey) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    scene.Post(std::make_unique<UIPageAvailableData>("<html>p5</html>", "_page5.html", 5));
    scene.Post(std::make_unique<UIPageAvailableData>("<html>p0</html>", "_page0.html", 0));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "PageAvailable") == 1; }));
    scene.Cycle();
    EXPECT_EQ(scene.CountSeen(1, "PageAvailable"), 1u);
    EXPECT_EQ(FindSeen(scene.Seen(), 1, "PageAvailable")->Field("HTMLDocument/FileName"), "_page0.html");
    EXPECT_EQ(testsupport::ReadWholeFile(scene.Cache() + "/_page5.html"), "<html>p5</html>");
}

TEST(IOManAnswers, ActionTakenReturnsTheVeryRecordWithTheAnswer) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    ActionRequestContent request = Request(3);
    scene.Post(std::make_unique<UIActionData>(request));
    scene.Post(std::make_unique<UIOfferData>(Offer(4)));
    ActionRequestContent grouped = Request(6);
    grouped.groupList = "l:wheel";
    scene.Post(std::make_unique<UIActionData>(grouped));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "OfferAvailable") == 1; }));
    const UIActionData* kept = scene.Manager().FindAction(3);
    const UIOfferData* keptOffer = scene.Manager().FindOffer(4);
    ASSERT_TRUE(kept && keptOffer);
    ASSERT_TRUE(testsupport::PathExists(scene.Cache() + "/4_offer.html"));

    // An unknown id and a group the user is not in change nothing; the
    // offer's answer is a cancel.
    scene.SendDocument("<ActionTaken><ID>99</ID></ActionTaken>");
    scene.SendDocument("<ActionTaken><ID>6</ID></ActionTaken>");
    scene.SendDocument("<ActionTaken><ID>3</ID><IsCancel>false</IsCancel></ActionTaken>"
                       "<ActionTaken><ID>4</ID><IsOffer>true</IsOffer><IsCancel>true</IsCancel></ActionTaken>");
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Posted<UIOfferData>(UIDataType::Offer).size() == 1; }));
    auto actions = scene.Posted<UIActionData>(UIDataType::Action);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], kept);
    EXPECT_TRUE(actions[0]->taken);
    EXPECT_FALSE(actions[0]->cancelled);
    EXPECT_EQ(actions[0]->userName, "nobody");
    auto offers = scene.Posted<UIOfferData>(UIDataType::Offer);
    EXPECT_EQ(offers[0], keptOffer);
    EXPECT_TRUE(offers[0]->cancelled);
    EXPECT_FALSE(offers[0]->accepted);
    EXPECT_FALSE(testsupport::PathExists(scene.Cache() + "/4_offer.html"));
    EXPECT_NE(scene.Manager().FindAction(6), nullptr);
    EXPECT_EQ(scene.Manager().FindAction(3), nullptr);
}

TEST(IOManAnswers, EveryElementOfADocumentIsHandledInOrderWhateverTheRoot) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    scene.Post(std::make_unique<UIActionData>(Request(8)));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "ActionRequest") == 1; }));
    // Junk and an empty frame are dropped; the documents after them count.
    scene.SendFromUI("not xml at all");
    scene.SendFromUI("");
    scene.SendDocument("<ReadyForData></ReadyForData><ActionTaken><ID>8</ID></ActionTaken><Unknown></Unknown>"
                       "<ClientUIErrorMessage><ErrorCode>1</ErrorCode><DebugString>font</DebugString>"
                       "</ClientUIErrorMessage>",
                       "ClientToUI");
    scene.SendDocument("<RemindInterval><TimeInterval>PT5M</TimeInterval></RemindInterval>");
    ASSERT_TRUE(scene.CycleUntil(
        [&] { return scene.Posted<UIRemindIntervalData>(UIDataType::RemindInterval).size() == 1; }));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "InitializationInfo") == 2; }));
    auto actions = scene.Posted<UIActionData>(UIDataType::Action);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0]->taken);
    auto errors = scene.Posted<UIErrorMessageData>(UIDataType::ErrorMessage);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->errorCode, 1u);
    EXPECT_EQ(errors[0]->debugText, "font");
    EXPECT_EQ(scene.Posted<UIRemindIntervalData>(UIDataType::RemindInterval)[0]->interval,
              TimeInterval::Seconds(300));
    // The second initialisation replays nothing of the answered request.
    EXPECT_EQ(scene.CountSeen(1, "ActionRequest"), 1u);
}

TEST(IOManAnswers, GroupEntriesOfTheThreeKinds) {
    UIMessageQueue incoming;
    UIDataQueue toMain;
    IOMan manager(toMain);
    IOChannel* channel = new IOChannel(0, incoming, manager, "nobody");
    channel->AddReference();
    const struct {
        const char* groups;
        bool member;
    } cases[] = {
        {"", true},
        {"   ", true},
        {"s:", true},
        {" S:  ", true},
        {"s:someone", false},
        {"l:wheel", false},
        {"x:1, s:", true},
        // The domain entry consumes the entry after it.
        {"l:wheel, d:corp, s:", false},
        {"d:, s:", false},
        {"d:corp, x, s:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        EXPECT_EQ(manager.IsGroupMember(*channel, c.groups), c.member);
    }
    channel->RemoveReference();
}

}  // namespace
