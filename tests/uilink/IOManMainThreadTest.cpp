// The main thread's side of the UI link: the command queue's reader, the
// queries before the link starts, the real manager thread started and ended
// through UIMainInitialize and TerminateUI.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <atomic>
#include <deque>
#include <memory>
#include <thread>

#include "tests/uilink/ChannelFixture.h"
#include "uilink/IOMan.h"
#include "uilink/UIActionData.h"
#include "uilink/UICommandData.h"
#include "uilink/UIConnect.h"
#include "uilink/UILogData.h"
#include "uilink/UIMainInterface.h"

namespace {

TEST(UIMainInterface, OneReadCommandLogsTheQueuedLinesThenReturnsTheCommand) {
    ControlCommand command;
    command.command = ClientCommand::ForceRefresh;
    command.argument1 = 7;
    command.messageId = 99;
    CommandQueue().WriteMessage(std::make_unique<UILogData>("first line", false));
    CommandQueue().WriteMessage(std::make_unique<UILogData>("second line", true));
    CommandQueue().WriteMessage(std::make_unique<UICommandData>(command));
    ControlCommand read;
    ASSERT_TRUE(ReadCommand(read));
    EXPECT_EQ(read, command);
    EXPECT_FALSE(IsPendingCommand());
    EXPECT_FALSE(ReadCommand(read));
}

TEST(UIMainInterface, NothingIsThereBeforeTheLinkStarts) {
    ASSERT_EQ(IOMan::The(), nullptr);
    EXPECT_FALSE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUILocalDisplay());
    SetUIUseLocale(true);
    EXPECT_FALSE(GetUIUseLocale());
}

// Counts the sleeps of the main thread; at the given one it asks the
// manager to stop. Other threads sleep for real.
struct SleepWatch {
    static inline std::thread::id mainThread;
    static inline std::atomic<int> mainWaits{0};
    static inline int stopAt = 0;
    static inline IOMan* manager = nullptr;

    static int Wait(timeval* timeout) {
        if (std::this_thread::get_id() != mainThread) return MilliSecondSleepCalls::Real().Wait(timeout);
        if (++mainWaits == stopAt && manager) manager->RequestStop();
        // The main thread's steps are real too, so the thread's end is met.
        return MilliSecondSleepCalls::Real().Wait(timeout);
    }
};

TEST(UIMainInterface, TheLinkRunsItsThreadAndTerminateWaitsForItsEnd) {
    MilliSecondSleepCallsOverride sleeps;
    SleepWatch::mainThread = std::this_thread::get_id();
    SleepWatch::mainWaits = 0;
    SleepWatch::stopAt = 3;
    sleeps.Calls().Wait = &SleepWatch::Wait;

    IOManSettings settings;
    settings.useLocale = true;
    // Nobody is on the console: no program runs.
    settings.program = FileLocation("/nonexistent/XZIVClientUI");
    UIMainInitialize(settings);
    IOMan* manager = IOMan::The();
    ASSERT_NE(manager, nullptr);
    UIMainInitialize(settings);
    EXPECT_EQ(IOMan::The(), manager);
    EXPECT_TRUE(GetUIUseLocale());
    SetUIUseLocale(false);
    EXPECT_FALSE(GetUIUseLocale());

    // A request that needs a user comes back through the thread.
    ActionRequestContent request;
    request.id = 5;
    request.needsUser = true;
    WriteToIOMan(std::make_unique<UIActionData>(request));
    std::deque<std::unique_ptr<UIData>> answers;
    ASSERT_TRUE(uilinktest::WaitFor([&] {
        ReadFromIOMan(answers);
        return !answers.empty();
    }));
    ASSERT_EQ(answers.front()->Type(), UIDataType::Action);
    EXPECT_TRUE(dynamic_cast<UIActionData&>(*answers.front()).unattended);

    // The thread ends after the third of TerminateUI's 100 ms steps.
    SleepWatch::mainWaits = 0;
    SleepWatch::manager = manager;
    TerminateUI();
    SleepWatch::manager = nullptr;
    EXPECT_GE(SleepWatch::mainWaits.load(), 3);
    EXPECT_LE(SleepWatch::mainWaits.load(), 5);
    EXPECT_EQ(IOMan::The(), nullptr);
}

TEST(UIMainInterface, TerminateWithoutAManagerReturnsAtOnceAndKeepsARunningOne) {
    MilliSecondSleepCallsOverride sleeps;
    static std::atomic<int> waits;
    waits = 0;
    sleeps.Calls().Wait = [](timeval*) {
        ++waits;
        return 0;
    };
    TerminateUI();
    EXPECT_EQ(waits.load(), 0);

    // A manager whose thread never ends within the wait is left alive.
    UIDataQueue fromMain;
    UIDataQueue toMain;
    UIDataQueue commands;
    IOMan* stuck = new IOMan(fromMain, toMain, commands, IOManSettings{});
    IOMan::Install(std::unique_ptr<IOMan>(stuck));
    TerminateUI();
    EXPECT_EQ(waits.load(), 60);
    EXPECT_EQ(IOMan::The(), nullptr);
    stuck->SetLoginCounts(1, 0);
    EXPECT_EQ(stuck->GetLocalLoginCount(), 1u);
    delete stuck;
}

}  // namespace
