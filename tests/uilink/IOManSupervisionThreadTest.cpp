// The I/O manager's supervision of the console user's program: starts,
// restarts and removals on the schedule, with the clock the test moves.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "tests/uilink/IOManFixture.h"
#include "uilink/IOChannel.h"
#include "uilink/UIActionData.h"
#include "uilink/UIMessageData.h"
#include "uilink/UISessionErrorData.h"
#include "uilink/UIUserLoginData.h"

namespace {

using uilinktest::IOManScene;

IOChannel& OnlyChannel(IOManScene& scene) {
    EXPECT_EQ(scene.Manager().Channels().size(), 1u);
    return *scene.Manager().Channels().front();
}

// Kills the running program and cycles until its channel is killed.
bool ProgramDies(IOManScene& scene) {
    scene.KillUI();
    return scene.CycleUntil([&] { return OnlyChannel(scene).Killed(); });
}

TEST(IOManSupervision, ADeadProgramIsRestartedTwiceThenLeftForADay) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    IOChannel* first = &OnlyChannel(scene);
    for (uint32_t tryCount = 1; tryCount <= 2; ++tryCount) {
        SCOPED_TRACE(tryCount);
        ASSERT_TRUE(ProgramDies(scene));
        // Nothing restarts before 300 s; the restart comes with the next
        // session refresh after them.
        scene.Advance(150);
        scene.Cycle();
        scene.Advance(149);
        scene.Cycle();
        EXPECT_EQ(scene.Starts(), static_cast<int>(tryCount));
        scene.Advance(30);
        ASSERT_TRUE(scene.UIReady(static_cast<int>(tryCount) + 1));
        EXPECT_EQ(OnlyChannel(scene).GetTryCount(), tryCount);
        EXPECT_EQ(&OnlyChannel(scene), first);
    }
    ASSERT_TRUE(ProgramDies(scene));
    scene.Advance(3600);
    scene.Cycle();
    EXPECT_EQ(scene.Starts(), 3);
    EXPECT_TRUE(OnlyChannel(scene).Killed());

    // A day after the kill the channel goes and a fresh one starts.
    scene.Advance(86400 - 3600 + 1);
    ASSERT_TRUE(scene.UIReady(4));
    EXPECT_EQ(OnlyChannel(scene).GetTryCount(), 0u);
    // Each kill once, then the removal with code 0.
    auto ends = scene.Posted<UISessionErrorData>(UIDataType::SessionError);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[0]->status.code, IOChannelStatus::cLengthReadFailed);
    EXPECT_EQ(ends[3]->status.code, 0u);
    EXPECT_EQ(ends[3]->userName, "nobody");
    EXPECT_EQ(scene.Posted<UIUserLoginData>(UIDataType::UserLogin).size(), 4u);
}

TEST(IOManSupervision, AFreshKillHasEveryChannelCheckRefreshTheSessions) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    // Without a kill the sessions are read every 30 s only.
    StoreLocalUserOnConsole("");
    scene.Advance(3);
    scene.Cycle();
    EXPECT_EQ(scene.Manager().Channels().size(), 1u);
    StoreLocalUserOnConsole("nobody");
    ASSERT_TRUE(ProgramDies(scene));
    StoreLocalUserOnConsole("");
    scene.Advance(3);
    scene.Cycle();
    EXPECT_TRUE(scene.Manager().Channels().empty());
}

TEST(IOManSupervision, TheClockSetBackCountsAsOldEnough) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    ASSERT_TRUE(ProgramDies(scene));
    // The kill now lies in the future: old enough to remove the channel at
    // once, and a fresh one starts.
    scene.Advance(-10);
    ASSERT_TRUE(scene.UIReady(2));
    EXPECT_EQ(OnlyChannel(scene).GetTryCount(), 0u);
    auto ends = scene.Posted<UISessionErrorData>(UIDataType::SessionError);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1]->status.code, 0u);
}

TEST(IOManSupervision, TheTryCountGoesBackAfterAnHourOfRunning) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    ASSERT_TRUE(ProgramDies(scene));
    scene.Advance(301);
    ASSERT_TRUE(scene.UIReady(2));
    EXPECT_EQ(OnlyChannel(scene).GetTryCount(), 1u);
    // An hour after the kill (its last change of state), at the next
    // session refresh.
    scene.Advance(3299);
    scene.Cycle();
    EXPECT_EQ(OnlyChannel(scene).GetTryCount(), 1u);
    scene.Advance(30);
    scene.Cycle();
    EXPECT_EQ(OnlyChannel(scene).GetTryCount(), 0u);
}

TEST(IOManSupervision, ARestartedProgramGetsNothingBeforeItsInitialization) {
    IOManScene scene("nobody", {}, "hold-ready");
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Starts() == 1; }));
    scene.SendDocument("<ReadyForData></ReadyForData>");
    ASSERT_TRUE(scene.UIReady(1));
    ActionRequestContent request;
    request.id = 31;
    request.title = "Kept";
    scene.Post(std::make_unique<UIActionData>(request));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.CountSeen(1, "ActionRequest") == 1; }));
    ASSERT_TRUE(ProgramDies(scene));
    scene.Advance(301);
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.Starts() == 2; }));
    // Between the restart and the new program's "ReadyForData", a message.
    ActionMessageContent message;
    message.id = 32;
    message.title = "Between";
    scene.Post(std::make_unique<UIMessageData>(message));
    scene.Cycle();
    scene.Cycle();
    scene.SendDocument("<ReadyForData></ReadyForData>");
    ASSERT_TRUE(scene.UIReady(2));
    ASSERT_TRUE(scene.CycleUntil([&] { return scene.SeenNames(2).size() >= 2; }));
    scene.Cycle();
    EXPECT_EQ(scene.SeenNames(2), (std::vector<std::string>{"InitializationInfo", "ActionRequest"}));
}

TEST(IOManSupervision, AFailureBeforeLaunchIsRetriedEvery30Seconds) {
    IOManScene scene("no_such_user_here");
    static int lookups;
    lookups = 0;
    scene.Calls().GetPasswordEntry = [](const char* name, passwd* entry, char* buffer, size_t size,
                                        passwd** result) {
        ++lookups;
        return UIChannelCalls::Real().GetPasswordEntry(name, entry, buffer, size, result);
    };
    scene.Cycle();
    ASSERT_EQ(lookups, 1);
    EXPECT_TRUE(OnlyChannel(scene).Killed());
    EXPECT_TRUE(OnlyChannel(scene).FailedBeforeLaunch());
    for (int step = 0; step < 9; ++step) {
        scene.Advance(3);
        scene.Cycle();
    }
    EXPECT_EQ(lookups, 1);
    scene.Advance(4);
    scene.Cycle();
    EXPECT_EQ(lookups, 2);
    auto logins = scene.Posted<UIUserLoginData>(UIDataType::UserLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]->status.code, IOChannelStatus::cUnknownUser);
    // A failure before launch is not a session end worth a record.
    EXPECT_TRUE(scene.Posted<UISessionErrorData>(UIDataType::SessionError).empty());
}

TEST(IOManSupervision, EnableModeNoneDisablesOnceAndNeverRestarts) {
    IOManSettings settings;
    settings.uiEnableMode = "NONE";
    IOManScene scene("nobody", settings);
    scene.Cycle();
    IOChannel& channel = OnlyChannel(scene);
    EXPECT_TRUE(channel.Disabled());
    EXPECT_EQ(channel.GetState(), IOChannel::cInitialized);
    scene.Advance(86401);
    scene.Cycle();
    EXPECT_EQ(&OnlyChannel(scene), &channel);
    EXPECT_EQ(scene.Starts(), 0);
    auto logins = scene.Posted<UIUserLoginData>(UIDataType::UserLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0]->status.code, IOChannelStatus::cDisabled);
}

TEST(IOManSupervision, ALogoutEndsTheProgramAndRemovesItsChannel) {
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    EXPECT_EQ(scene.Manager().GetLocalLoginCount(), 1u);
    StoreLocalUserOnConsole("");
    scene.Advance(30);
    scene.Cycle();
    EXPECT_TRUE(scene.Manager().Channels().empty());
    // The zero-length message ends the writer; the program sees its end.
    EXPECT_TRUE(uilinktest::WaitFor([&] { return testsupport::PathExists(scene.Record() + "/eof-1"); }));
    EXPECT_EQ(scene.Manager().GetLocalLoginCount(), 0u);
    auto ends = scene.Posted<UISessionErrorData>(UIDataType::SessionError);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->status.code, 0u);
    EXPECT_FALSE(scene.Posted<UIData>(UIDataType::UserLogout).empty());
}

TEST(IOManSupervision, AnotherUserOnTheConsoleGetsAProgramOfTheirOwn) {
    // The console changes hands between two refreshes with no empty one
    // between: the first user's program must not go on serving the second.
    const std::string user = "zivconsolesecond";
    std::system(("userdel " + user + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(std::system(("useradd -M -s /bin/false " + user).c_str()), 0);
    struct Remover {
        std::string name;
        ~Remover() { std::system(("userdel " + name + " >/dev/null 2>&1").c_str()); }
    } remover{user};
    IOManScene scene;
    ASSERT_TRUE(scene.UIReady(1));
    EXPECT_EQ(OnlyChannel(scene).UserName(), "nobody");
    StoreLocalUserOnConsole(user.c_str());
    scene.Advance(30);
    EXPECT_TRUE(scene.CycleUntil([&] {
        return scene.Manager().Channels().size() == 1 && scene.Manager().Channels().front()->UserName() == user;
    }));
    // The first program saw its pipe end.
    EXPECT_TRUE(uilinktest::WaitFor([&] { return testsupport::PathExists(scene.Record() + "/eof-1"); }));
    // The second program counts its own start once it runs, which on a busy
    // machine may come a moment after the manager made its channel.
    EXPECT_TRUE(uilinktest::WaitFor([&] { return scene.Starts() == 2; })) << "starts " << scene.Starts();
    scene.EndManager();
}

TEST(IOManSupervision, ATwentyCharacterUserGetsItsProgram) {
    const std::string user = "zivtwentycharsuser01";
    ASSERT_EQ(user.size(), 20u);
    std::system(("userdel " + user + " >/dev/null 2>&1").c_str());
    ASSERT_EQ(std::system(("useradd -M -s /bin/false " + user).c_str()), 0);
    struct Remover {
        std::string name;
        ~Remover() { std::system(("userdel " + name + " >/dev/null 2>&1").c_str()); }
    } remover{user};
    IOManScene scene(user);
    ASSERT_TRUE(scene.UIReady(1));
    EXPECT_EQ(OnlyChannel(scene).UserName(), user);
    scene.EndManager();
}

}  // namespace
