// UIConnect::GetRandomNumber: the minimal-standard generator against
// std::minstd_rand0, its seeding, and the seed material.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "sites/Site.h"
#include "uilink/UIConnect.h"

namespace {

class RandomNumber : public ::testing::Test {
protected:
    ~RandomNumber() override { UIConnect::ResetRandomNumbers(); }
    Site m_site{"S", "http://relay.example/s"};
};

TEST_F(RandomNumber, FromSeedOneFollowsTheStandardGenerator) {
    UIConnect::SeedRandomNumbers(1);
    EXPECT_EQ(UIConnect::GetRandomNumber(m_site), 16807u);
    EXPECT_EQ(UIConnect::GetRandomNumber(m_site), 282475249u);
    UIConnect::SeedRandomNumbers(1);
    std::minstd_rand0 oracle(1);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(UIConnect::GetRandomNumber(m_site), oracle()) << "number " << i;
}

TEST_F(RandomNumber, SeedsTheGeneratorWouldStickAtAreMappedToOne) {
    for (uint32_t seed : {0u, 2147483647u, 4294967294u}) {
        SCOPED_TRACE(seed);
        UIConnect::SeedRandomNumbers(seed);
        EXPECT_EQ(UIConnect::GetRandomNumber(m_site), 16807u);
    }
    // Above the modulus a seed is reduced first.
    UIConnect::SeedRandomNumbers(2147483648u);
    EXPECT_EQ(UIConnect::GetRandomNumber(m_site), 16807u);
    UIConnect::SeedRandomNumbers(2147483649u);
    std::minstd_rand0 oracle(2);
    EXPECT_EQ(UIConnect::GetRandomNumber(m_site), oracle());
}

TEST_F(RandomNumber, SeedsItselfOnceFromTheFirstSite) {
    m_site.AddProcessingTime(TimeInterval(0x12345));
    for (int i = 0; i < 13; ++i) m_site.FinishedSiteEvaluation();
    const uint32_t bits = GetSomeBits(m_site);
    EXPECT_EQ(bits & 0x7, 13u & 0x7);
    EXPECT_EQ((bits >> 3) & 0xFFF, 0x345u);
    EXPECT_LT(bits, 1u << 31);

    UIConnect::ResetRandomNumbers();
    uint32_t previous = UIConnect::GetRandomNumber(m_site);
    ASSERT_GT(previous, 0u);
    ASSERT_LT(previous, 2147483647u);
    // Another site continues the same sequence.
    Site other("T", "http://relay.example/t");
    std::minstd_rand0 oracle(previous);
    EXPECT_EQ(UIConnect::GetRandomNumber(other), oracle());
}

}  // namespace
