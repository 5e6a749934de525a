// The listener's commands on their way to the main thread: an equal command
// replaces the queued one, the queue holds at most 100 commands, and the
// drops of one listener step are logged once.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "uilink/IOMan.h"
#include "uilink/UICommandData.h"
#include "uilink/UIDataQueue.h"
#include "uilink/UILogData.h"

namespace {

ControlCommand Command(uint32_t code, uint32_t argument, uint32_t id) {
    ControlCommand command;
    command.command = static_cast<ClientCommandID>(code);
    command.argument1 = argument;
    command.messageId = id;
    return command;
}

// The queued records as "c <code> <argument> <id>" and "l <text>".
std::vector<std::string> Taken(UIDataQueue& queue) {
    std::deque<std::unique_ptr<UIData>> records;
    queue.ReadMessages(records);
    std::vector<std::string> out;
    for (const std::unique_ptr<UIData>& record : records) {
        if (record->Type() == UIDataType::Command) {
            const ControlCommand& c = static_cast<const UICommandData&>(*record).command;
            out.push_back("c " + std::to_string(static_cast<uint32_t>(c.command)) + " " +
                          std::to_string(c.argument1) + " " + std::to_string(c.messageId));
        } else if (record->Type() == UIDataType::Log) {
            out.push_back("l " + static_cast<const UILogData&>(*record).text);
        }
    }
    return out;
}

class IOManCommandQueue : public ::testing::Test {
protected:
    UIDataQueue fromMain, toMain, commands;
    IOMan manager{fromMain, toMain, commands, IOManSettings{}};
};

TEST_F(IOManCommandQueue, AnEqualCommandTakesTheQueuedOnesPlace) {
    manager.ITListenerCommand(Command(4, 0, 1));
    manager.ITListenerCommand(Command(9, 7, 2));
    manager.ITListenerCommand(Command(4, 0, 3));
    manager.ITListenerCommand(Command(9, 8, 4));
    manager.ReportDroppedCommands();
    EXPECT_EQ(Taken(commands), (std::vector<std::string>{"c 4 0 3", "c 9 7 2", "c 9 8 4"}));
    EXPECT_TRUE(Taken(toMain).empty());
}

TEST_F(IOManCommandQueue, PastAHundredCommandsNewOnesAreDroppedAndLoggedOnce) {
    manager.ITListenerLog("a line", false);
    for (uint32_t i = 0; i < 103; ++i) manager.ITListenerCommand(Command(9, i, i + 1));
    // Replacing still works at the limit.
    manager.ITListenerCommand(Command(9, 5, 500));
    manager.ReportDroppedCommands();
    manager.ReportDroppedCommands();
    const std::vector<std::string> taken = Taken(commands);
    ASSERT_EQ(taken.size(), 102u);
    EXPECT_EQ(taken.front(), "l a line");
    EXPECT_EQ(taken[6], "c 9 5 500");
    EXPECT_EQ(taken[100], "c 9 99 100");
    EXPECT_EQ(taken.back(), "l ListenerState: command queue full, 3 command(s) dropped");
    // Taken by the main thread: room again.
    manager.ITListenerCommand(Command(9, 200, 600));
    EXPECT_EQ(Taken(commands), std::vector<std::string>{"c 9 200 600"});
}

}  // namespace
