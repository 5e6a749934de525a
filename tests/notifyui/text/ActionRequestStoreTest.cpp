// The pending-action store: copies by id, the forced deadline moved to five
// minutes ahead when it is nearer, and the unknown id.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notifyui/text/ActionRequestStore.h"

namespace {

constexpr int64_t cSecond = 1000000;
const Instant cNow(int64_t{1766844000} * cSecond);

ActionRequest Request(uint64_t id, std::optional<int64_t> deadlineFromNow, bool forceRun, const char* title = "t") {
    NullOr<TimeObject> deadline;
    if (deadlineFromNow) deadline = TimeObject(cNow + TimeInterval(*deadlineFromNow), TimeZone(-5 * 3600));
    return ActionRequest(id, deadline, EncodingCast<UStringRef<UTF8>>(title), EncodingCast<UStringRef<UTF8>>("s"), true,
                         false, true, NullOr<SharedUString<UTF8>>(), forceRun, true, NullOr<SharedUString<UTF8>>());
}

TEST(ActionRequestStore, ForcedDeadlinesAreGivenFiveMinutes) {
    struct Case {
        std::optional<int64_t> deadline;
        bool forceRun;
        bool moved;
    };
    const std::vector<Case> cases = {
        {120 * cSecond, true, true},   {120 * cSecond, false, false}, {300 * cSecond, true, false},
        {299 * cSecond, true, true},   {-3600 * cSecond, true, true}, {-3600 * cSecond, false, false},
        {{}, true, false},             {301 * cSecond, true, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        ActionRequestStore store;
        const ActionRequest request = Request(i + 1, c.deadline, c.forceRun);
        store.UpdateActions({request}, cNow);
        const ActionRequest& stored = store.GetAction(i + 1);
        ASSERT_EQ(stored.m_deadline.IsNull(), !c.deadline.has_value());
        if (!c.deadline) continue;
        if (c.moved) {
            EXPECT_EQ(stored.Deadline().Value(), cNow + TimeInterval::Seconds(300));
            EXPECT_EQ(stored.m_deadline.Value().zone.Offset(), 0);
        } else {
            EXPECT_EQ(stored.Deadline().Value(), request.Deadline().Value());
            EXPECT_EQ(stored.m_deadline.Value().zone.Offset(), -5 * 3600);
        }
        // The caller's request is left as it was.
        EXPECT_EQ(request.Deadline().Value(), cNow + TimeInterval(*c.deadline));
        EXPECT_TRUE(stored.m_restart && stored.m_requestSave && stored.m_cancellable);
    }
}

TEST(ActionRequestStore, UpdatesKeepOtherEntriesAndTheLastOfAnId) {
    ActionRequestStore store;
    store.UpdateActions({Request(1, {}, false, "one"), Request(2, {}, false, "two")}, cNow);
    store.UpdateActions({Request(2, {}, false, "first"), Request(2, {}, false, "last")}, cNow);
    store.UpdateActions({}, cNow);
    ASSERT_TRUE(store.HasAction(1));
    EXPECT_EQ(EncodingCast<std::string>(store.GetAction(1).m_title.Ref()), "one");
    EXPECT_EQ(EncodingCast<std::string>(store.GetAction(2).m_title.Ref()), "last");
    EXPECT_FALSE(store.HasAction(3));
    EXPECT_THROW(store.GetAction(3), NoSuchActionRequestID);
    EXPECT_THROW(store.RemoveAction(3), NoSuchActionRequestID);
    store.RemoveAction(1);
    EXPECT_FALSE(store.HasAction(1));
    EXPECT_THROW(store.GetAction(1), NoSuchActionRequestID);
    EXPECT_STREQ(NoSuchActionRequestID().what(), "NoSuchActionRequestID");
}

}  // namespace
