// The I/O manager's display and login counters and the logout records they
// post; the ExistsUI questions with and without an I/O manager.
#include "uilink/IOMan.h"

#include <gtest/gtest.h>

#include <memory>

#include "uilink/UIData.h"

namespace {

size_t Logouts(UIDataQueue& queue) {
    size_t count = 0;
    std::unique_ptr<UIData> record;
    while (queue.ReadMessage(record)) {
        EXPECT_EQ(record->Type(), UIDataType::UserLogout);
        ++count;
    }
    return count;
}

TEST(IOManCounters, LastDisplayGoingPostsALogout) {
    UIDataQueue toMain;
    IOMan manager(toMain);
    manager.IncrementDisplayCount(false);
    manager.IncrementDisplayCount(false);
    manager.IncrementDisplayCount(true);
    EXPECT_EQ(manager.GetLocalDisplayCount(), 2u);
    EXPECT_EQ(manager.GetRemoteDisplayCount(), 1u);
    manager.DecrementDisplayCount(false);
    EXPECT_EQ(Logouts(toMain), 0u);
    manager.DecrementDisplayCount(false);
    EXPECT_EQ(Logouts(toMain), 1u);
    // Nothing below 0, and no second logout.
    manager.DecrementDisplayCount(false);
    EXPECT_EQ(manager.GetLocalDisplayCount(), 0u);
    EXPECT_EQ(Logouts(toMain), 0u);
    manager.DecrementDisplayCount(true);
    EXPECT_EQ(Logouts(toMain), 1u);
}

TEST(IOManCounters, LoginCountFallingToZeroPostsALogout) {
    UIDataQueue toMain;
    IOMan manager(toMain);
    struct Step {
        uint32_t local, remote;
        size_t logouts;
    };
    const Step steps[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {2, 3, 0}, {0, 0, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.local) + " " + std::to_string(step.remote));
        manager.SetLoginCounts(step.local, step.remote);
        EXPECT_EQ(manager.GetLocalLoginCount(), step.local);
        EXPECT_EQ(manager.GetRemoteLoginCount(), step.remote);
        EXPECT_EQ(Logouts(toMain), step.logouts);
    }
}

TEST(IOManCounters, QuestionsAnswerNoWithoutAnIOManager) {
    std::unique_ptr<IOMan> saved = IOMan::Install(nullptr);
    EXPECT_FALSE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(ExistsUILocalDisplay());
    EXPECT_FALSE(ExistsUIRemoteDisplay());
    UIDataQueue toMain;
    IOMan::Install(std::make_unique<IOMan>(toMain));
    IOMan::The()->SetLoginCounts(1, 0);
    IOMan::The()->IncrementDisplayCount(true);
    EXPECT_TRUE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(ExistsUILocalDisplay());
    EXPECT_TRUE(ExistsUIRemoteDisplay());
    IOMan::Install(std::move(saved));
}

}  // namespace
