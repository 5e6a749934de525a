// UIConnect::GetRandomNumber: the minimal-standard generator, seeded once,
// never 0.
#include <gtest/gtest.h>

#include <cstdint>

#include "sites/Site.h"
#include "uilink/UIConnect.h"

namespace {

TEST(RandomNumber, FollowsTheMinimalStandardGeneratorAndIsNeverZero) {
    constexpr uint64_t cModulus = 2147483647;
    Site site("S", "http://relay.example/s");
    UIConnect::ResetRandomNumbers();
    uint64_t previous = UIConnect::GetRandomNumber(site);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t next = UIConnect::GetRandomNumber(site);
        ASSERT_NE(next, 0u);
        ASSERT_LT(next, cModulus);
        ASSERT_EQ(next, previous * 16807 % cModulus);
        previous = next;
    }
    // Seeded once: another site continues the same sequence.
    Site other("T", "http://relay.example/t");
    EXPECT_EQ(UIConnect::GetRandomNumber(other), previous * 16807 % cModulus);
    UIConnect::ResetRandomNumbers();
}

}  // namespace
