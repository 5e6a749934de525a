#include "foundation/errors/TraceThrow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int32_t> Last(int32_t count) {
    std::vector<int32_t> ids(static_cast<size_t>(count > 0 ? count : 0) + 1, 99);
    GetLastThrows(ids.data(), count);
    ids.pop_back();
    return ids;
}

// One test: the ring is process-wide and its history is the point.
TEST(TraceThrow, RingKeepsTheLastTenNewestFirst) {
    EXPECT_EQ(GetLastThrowsSize(), 10);
    EXPECT_EQ(Last(5), (std::vector<int32_t>{0, 0, 0, 0, 0}));

    TraceThrow(1);
    TraceThrow(2);
    TraceThrow(3);
    EXPECT_EQ(Last(5), (std::vector<int32_t>{3, 2, 1, -1, -1}));
    int32_t untouched = 99;
    GetLastThrows(&untouched, 0);
    EXPECT_EQ(untouched, 99);

    for (int32_t id = 4; id <= 11; ++id) TraceThrow(id);
    // Eleven calls: the eleventh wrapped round to slot 0.
    EXPECT_EQ(Last(10), (std::vector<int32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(Last(12), (std::vector<int32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 11, 10}));
}

}  // namespace
