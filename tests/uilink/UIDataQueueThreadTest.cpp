#include "uilink/UIDataQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/control/ControlCommand.h"
#include "uilink/UICommandData.h"
#include "uilink/UILogData.h"

namespace {

TEST(UIDataQueue, RecordsPassBetweenThreadsInOrderAndWhole) {
    constexpr uint32_t cRecords = 5000;
    UIDataQueue queue;
    std::thread producer([&] {
        for (uint32_t i = 1; i <= cRecords; ++i) {
            ControlCommand command;
            command.command = ClientCommand::Register;
            command.messageId = i;
            queue.WriteMessage(std::make_unique<UICommandData>(command));
        }
    });
    std::vector<uint32_t> seen;
    std::unique_ptr<UIData> record;
    while (seen.size() < cRecords) {
        if (!queue.ReadMessage(record)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(record->Type(), UIDataType::Command);
        seen.push_back(static_cast<const UICommandData&>(*record).command.messageId);
    }
    producer.join();
    for (uint32_t i = 0; i < cRecords; ++i) ASSERT_EQ(seen[i], i + 1);
    EXPECT_FALSE(queue.IsPendingMessage());
    EXPECT_FALSE(queue.ReadMessage(record));
}

TEST(UIDataQueue, ReadMessagesTakesEverythingAtOnce) {
    UIDataQueue queue;
    queue.WriteMessage(std::make_unique<UILogData>("one", false));
    queue.WriteMessage(nullptr);
    queue.WriteMessage(std::make_unique<UILogData>("two", true));
    std::deque<std::unique_ptr<UIData>> records;
    queue.ReadMessages(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(static_cast<const UILogData&>(*records[0]).text, "one");
    EXPECT_TRUE(static_cast<const UILogData&>(*records[1]).debug);
    EXPECT_FALSE(queue.IsPendingMessage());
}

}  // namespace
